#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "error/result.h"

namespace orvale_app_lib::shell {

// Who invoked a command: the window's label and whether the page is the
// embedded content.
struct Caller {
  std::string window_label;
  bool local_content = false;
};

inline constexpr const char* kServicePrefix = "plugin:";
inline constexpr const char* kCompanionYtDlp = "binaries/yt-dlp";

bool is_service_command(const std::string& cmd);

// Every command, the application's own as well as the shell's, is answered
// only for the grant's window showing local content.
Result<void> admit_caller(const Caller& caller, const std::string& cmd);

// The one grant: window "main", local content, the listed commands, the URL
// opener's address scope and execute's program scope.
Result<void> admit_service_command(const Caller& caller, const std::string& cmd,
                                   const nlohmann::ordered_json& args);

bool url_in_opener_scope(const std::string& url);

}  // namespace orvale_app_lib::shell
