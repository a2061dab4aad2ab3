#include "devservice/slskd/daemon.h"
#include "devservice/slskd/routes.h"

namespace orvale_slskd_standin {

// Searches are not served yet.
void add_search_routes(Daemon&) {}

}  // namespace orvale_slskd_standin
