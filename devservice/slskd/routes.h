#pragma once

namespace orvale_slskd_standin {

class Daemon;

// One registration function per area of slskd's API, each in a file of its
// own; Daemon's constructor calls them all.
void add_application_routes(Daemon& daemon);  // GET /api/v0/application
void add_search_routes(Daemon& daemon);       // /api/v0/searches
void add_transfer_routes(Daemon& daemon);     // /api/v0/transfers

}  // namespace orvale_slskd_standin
