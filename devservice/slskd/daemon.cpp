#include "devservice/slskd/daemon.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "devservice/slskd/hostile_answers.h"
#include "devservice/slskd/routes.h"

namespace orvale_slskd_standin {

std::string ServerState::flags() const {
  if (connected && logged_in) return "Connected, LoggedIn";
  if (connected) return "Connected";
  return "Disconnected";
}

Daemon::Daemon(DaemonOptions options, Scenario scenario)
    : options_(std::move(options)), scenario_(scenario) {
  // As a server normally binds: a restarted daemon may take the port while
  // the connections of the previous one are still closing.
  server_.set_socket_options([](socket_t sock) {
    int on = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  });
  // As slskd's Kestrel does: an answer's header and body writes go out at
  // once instead of waiting on the client's delayed acknowledgement.
  server_.set_tcp_nodelay(true);
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (req.path.rfind("/api/", 0) == 0 && !authorised(req)) {
      res.status = 401;
      return httplib::Server::HandlerResponse::Handled;
    }
    if (hostile_answer(scenario_, req, res)) return httplib::Server::HandlerResponse::Handled;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  add_application_routes(*this);
  add_search_routes(*this);
  add_transfer_routes(*this);
}

bool Daemon::authorised(const httplib::Request& request) const {
  if (!request.has_header("X-API-Key")) return false;
  const std::string given = request.get_header_value("X-API-Key");
  for (const auto& [name, key] : options_.api_keys) {
    if (key == given) return true;
  }
  return false;
}

bool Daemon::prepare(std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(options_.app_dir, ec);
  if (ec) {
    error =
        "cannot create the application folder " + options_.app_dir.string() + ": " + ec.message();
    return false;
  }
  // Like slskd: the download folders must exist, the content path is a
  // folder relative to the working folder, and shares are absolute.
  for (const auto& dir : {options_.downloads_dir, options_.incomplete_dir}) {
    if (!std::filesystem::is_directory(dir)) {
      error = "the folder " + dir.string() + " does not exist";
      return false;
    }
  }
  if (std::filesystem::path(options_.content_path).is_absolute() ||
      !std::filesystem::is_directory(options_.content_path)) {
    error = "the content path " + options_.content_path + " is not a relative folder";
    return false;
  }
  for (const auto& share : options_.shared) {
    if (!std::filesystem::path(share).is_absolute()) {
      error = "share " + share + " is not an absolute path";
      return false;
    }
  }
  return true;
}

bool Daemon::run() {
  std::this_thread::sleep_for(scenario_.api_delay);
  if (!server_.bind_to_port(options_.http_ip_address, options_.http_port)) return false;
  api_opened_ = std::chrono::steady_clock::now();
  write_launch_record();
  return server_.listen_after_bind();
}

void Daemon::stop() { server_.stop(); }

ServerState Daemon::server_state() const {
  ServerState s;
  if (!options_.slsk_username || !options_.slsk_password) return s;  // nothing to log in with
  if (std::chrono::steady_clock::now() - api_opened_ < scenario_.login_delay) return s;
  s.connected = scenario_.login != Login::network_down;
  s.logged_in = scenario_.login == Login::logged_in;
  return s;
}

// What the daemon was started with, for tests to read back; secrets only as
// where they came from.
void Daemon::write_launch_record() const {
  nlohmann::ordered_json r;
  r["http_ip_address"] = options_.http_ip_address;
  r["http_port"] = options_.http_port;
  r["username"] = options_.slsk_username ? nlohmann::ordered_json(*options_.slsk_username)
                                         : nlohmann::ordered_json(nullptr);
  r["username_source"] = source_name(options_.username_source);
  r["password_source"] = source_name(options_.password_source);
  r["api_key_count"] = options_.api_keys.size();
  r["downloads_dir"] = options_.downloads_dir.string();
  r["incomplete_dir"] = options_.incomplete_dir.string();
  r["shared"] = options_.shared;
  r["no_share_scan"] = options_.no_share_scan;
  std::ofstream(options_.app_dir / "standin-launch.json") << r.dump(2) << '\n';
}

}  // namespace orvale_slskd_standin
