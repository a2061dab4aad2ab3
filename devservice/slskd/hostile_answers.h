#pragma once

#include <httplib.h>

#include "devservice/slskd/scenario.h"

namespace orvale_slskd_standin {

// Answers `request` as the scenario's misbehaving daemon would; false when
// the scenario leaves this request to the ordinary routes.
bool hostile_answer(const Scenario& scenario, const httplib::Request& request,
                    httplib::Response& response);

}  // namespace orvale_slskd_standin
