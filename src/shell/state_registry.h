#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace orvale_app_lib::shell {

// One shared object per type, registered at start-up and looked up by type.
class StateRegistry {
 public:
  template <typename T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mu_);
    states_.emplace(std::type_index(typeid(T)), std::move(value));
  }

  // Takes over every object registered in `other`.
  void adopt(StateRegistry& other) {
    std::scoped_lock lock(mu_, other.mu_);
    states_.merge(other.states_);
  }

  template <typename T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mu_);
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mu_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace orvale_app_lib::shell
