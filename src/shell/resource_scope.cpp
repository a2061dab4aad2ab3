/*
 * Scans an absolute path component by component and refuses a NUL byte or any component that
 * starts with a dot; for example, "/a//b" passes and "/a/.b" fails.
 */
#include "shell/resource_scope.h"

namespace orvale_app_lib::shell {

bool resource_path_allowed(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  if (path.find('\0') != std::string_view::npos) return false;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    if (i < path.size() && path[i] == '.') return false;
    while (i < path.size() && path[i] != '/') ++i;
  }
  return true;
}

}  // namespace orvale_app_lib::shell
