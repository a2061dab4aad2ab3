/*
 * Decides whether a page's command may run: the caller must be window "main" with local content,
 * and shell service commands must also be on a fixed list, with URL and program arguments checked
 * against their scopes. admit_caller runs inside admit_service_command after the list check, so an
 * unlisted command is refused for that reason first.
 */
#include "shell/grant.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace orvale_app_lib::shell {

namespace {

constexpr std::array<std::string_view, 7> kGranted = {
    "plugin:event|listen",   "plugin:event|unlisten",  "plugin:dialog|message", "plugin:dialog|ask",
    "plugin:dialog|confirm", "plugin:opener|open_url", "plugin:shell|execute",
};

AppError refused(const std::string& cmd, const std::string& why) {
  return AppError(cmd + " not allowed: " + why);
}

std::string lower(std::string s) {
  // The unsigned char cast keeps tolower defined for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

// True only when cmd starts with the prefix, because rfind is anchored at position 0.
bool is_service_command(const std::string& cmd) { return cmd.rfind(kServicePrefix, 0) == 0; }

bool url_in_opener_scope(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  auto scheme = lower(url.substr(0, colon));
  if (scheme == "mailto" || scheme == "tel") return true;
  if (scheme == "http" || scheme == "https") return url.compare(colon, 3, "://") == 0;
  return false;
}

Result<void> admit_caller(const Caller& caller, const std::string& cmd) {
  if (caller.window_label != "main")
    return refused(cmd, "window " + caller.window_label + " has no grant");
  if (!caller.local_content) return refused(cmd, "remote content has no grant");
  return {};
}

Result<void> admit_service_command(const Caller& caller, const std::string& cmd,
                                   const nlohmann::ordered_json& args) {
  if (std::find(kGranted.begin(), kGranted.end(), cmd) == kGranted.end()) {
    return refused(cmd, "the command is not in the grant");
  }
  ORVALE_TRY(admit_caller(caller, cmd));
  if (cmd == "plugin:opener|open_url") {
    auto url = args.find("url");
    if (url == args.end() || !url->is_string() || !url_in_opener_scope(url->get<std::string>())) {
      // The refusal names the url only when it was a string.
      std::string shown = (url != args.end() && url->is_string()) ? url->get<std::string>() : "";
      return refused(cmd, "url " + shown + " is outside the allowed scope");
    }
  }
  if (cmd == "plugin:shell|execute") {
    auto program = args.find("program");
    if (program == args.end() || !program->is_string() ||
        program->get<std::string>() != kCompanionYtDlp) {
      return refused(cmd, "program is outside the allowed scope");
    }
  }
  return {};
}

}  // namespace orvale_app_lib::shell
