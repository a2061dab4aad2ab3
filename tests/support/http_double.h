#pragma once

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace orvale_test {

// A cpp-httplib server on 127.0.0.1 in a thread of its own, for the routes
// a test sets up before start().
class HttpDouble {
 public:
  explicit HttpDouble(httplib::Server* server = nullptr) : server_(server ? server : &own_) {}
  ~HttpDouble() { stop(); }

  httplib::Server& server() { return *server_; }

  void start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() is a no-op until the loop runs, so wait for it.
    while (!server_->is_running()) std::this_thread::yield();
  }
  void stop() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server own_;
  httplib::Server* server_;
  std::thread thread_;
  int port_ = 0;
};

// Holds handlers back until the test opens it (at the latest when it ends).
class Gate {
 public:
  ~Gate() { open(); }
  void wait() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return open_; });
  }
  void open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

}  // namespace orvale_test
