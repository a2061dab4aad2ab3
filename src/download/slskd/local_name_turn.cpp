/*
 * Keeps a process-wide set of held paths under one mutex; each LocalNameTurn blocks until its path
 * is free, then adds it, and removes it on destruction.
 */
#include "download/slskd/local_name_turn.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace orvale_app_lib::download::slskd {

namespace {

struct Turns {
  std::mutex mu;
  std::condition_variable freed;
  std::set<std::string> held;
};

Turns& turns() {
  static Turns t;
  return t;
}

}  // namespace

LocalNameTurn::LocalNameTurn(std::string path) : path_(std::move(path)) {
  Turns& t = turns();
  std::unique_lock lock(t.mu);
  t.freed.wait(lock, [&] { return !t.held.contains(path_); });
  t.held.insert(path_);
}

LocalNameTurn::~LocalNameTurn() {
  Turns& t = turns();
  {
    std::lock_guard lock(t.mu);
    t.held.erase(path_);
  }
  // The notification goes out after unlocking and wakes every waiter, each of which re-checks its
  // own path.
  t.freed.notify_all();
}

}  // namespace orvale_app_lib::download::slskd
