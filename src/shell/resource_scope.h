#pragma once

#include <string_view>

namespace orvale_app_lib::shell {

// The resource protocol's scope "**": any absolute local path none of whose
// components begins with a dot (hidden files and folders, "." and "..").
bool resource_path_allowed(std::string_view path);

}  // namespace orvale_app_lib::shell
