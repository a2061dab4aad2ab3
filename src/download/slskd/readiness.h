#pragma once

#include "download/slskd/connect_options.h"
#include "download/slskd/connect_phase.h"
#include "download/slskd/connection.h"
#include "error/result.h"

namespace orvale_app_lib::download::slskd {

// Reports "connecting_to_network", then asks for the daemon's state until it
// reports being logged in or the deadline passes (tested after each attempt).
// The failure says whether nothing answered at the address, the answers were
// not the daemon's state (and why: a refused key, a page that is not the API,
// an answer past its bound or time), the server refused the login, or the
// network was not reached.
Result<void> wait_until_ready(const Connection& connection, const ProgressReporter& on_progress,
                              const ReadinessTimings& timings);

}  // namespace orvale_app_lib::download::slskd
