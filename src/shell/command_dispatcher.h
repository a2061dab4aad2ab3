#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "error/result.h"
#include "shell/app_handle.h"
#include "shell/command_not_found.h"

namespace orvale_app_lib::shell {

// One invocation from the page; `respond` must be called exactly once and may
// be called from any thread (the shell marshals it to the main thread). It
// takes the result's compact JSON text, which the shell hands on as it is.
struct Invocation {
  std::string cmd;
  nlohmann::ordered_json args;
  std::function<void(Result<std::string>)> respond;
};

// Answers or starts the command; false when the name is not one of ours.
bool command_dispatcher(Invocation invocation, const AppHandle& app);

}  // namespace orvale_app_lib::shell
