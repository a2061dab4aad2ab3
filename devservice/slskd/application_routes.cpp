/*
 * Answers GET /api/v0/application with slskd's application state as JSON. The state is rebuilt on
 * every request from the daemon's current ServerState and its configured Soulseek username. The
 * version block is fixed, while the server and user blocks follow whether the connection and login
 * have come up yet.
 */
#include <nlohmann/json.hpp>

#include "devservice/slskd/daemon.h"
#include "devservice/slskd/routes.h"

namespace orvale_slskd_standin {

namespace {

using OJson = nlohmann::ordered_json;

// slskd's State record, camelCase as its API writes it.
OJson application_state(const Daemon& daemon) {
  // One snapshot, so every field below agrees even if the login delay runs out while the record is
  // built.
  const ServerState server = daemon.server_state();
  OJson version;
  version["full"] = "0.26.0.0";
  version["current"] = "0.26.0";
  version["latest"] = nullptr;
  version["isUpdateAvailable"] = nullptr;
  version["isCanary"] = false;
  version["isDevelopment"] = false;

  OJson s;
  s["address"] = server.connected ? OJson("server.slsknet.org:2242") : OJson(nullptr);
  s["ipEndPoint"] = server.connected ? OJson("127.0.0.1:2242") : OJson(nullptr);
  s["state"] = server.flags();
  s["isConnected"] = server.connected;
  s["isConnecting"] = false;
  s["isLoggedIn"] = server.logged_in;
  s["isLoggingIn"] = false;
  s["isTransitioning"] = false;

  OJson user;
  // Null unless logged in and a username was configured, so a logged-out daemon never shows the
  // configured name.
  user["username"] = server.logged_in && daemon.options().slsk_username
                         ? OJson(*daemon.options().slsk_username)
                         : OJson(nullptr);
  user["presence"] = server.logged_in ? "Online" : "Offline";

  OJson state;
  state["version"] = version;
  state["pendingReconnect"] = false;
  state["pendingRestart"] = false;
  state["server"] = s;
  state["user"] = user;
  state["rooms"] = OJson::array();
  state["users"] = OJson::array();
  return state;
}

}  // namespace

void add_application_routes(Daemon& daemon) {
  // The handler holds the daemon by reference, so the daemon must outlive its server.
  daemon.server().Get("/api/v0/application",
                      [&daemon](const httplib::Request&, httplib::Response& res) {
                        res.set_content(application_state(daemon).dump(), "application/json");
                      });
}

}  // namespace orvale_slskd_standin
