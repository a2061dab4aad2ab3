#include "devservice/slskd/daemon.h"
#include "devservice/slskd/routes.h"

namespace orvale_slskd_standin {

// Transfers are not served yet.
void add_transfer_routes(Daemon&) {}

}  // namespace orvale_slskd_standin
