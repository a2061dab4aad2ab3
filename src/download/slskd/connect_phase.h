#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

namespace orvale_app_lib::download::slskd {

// The step a connect is entering, in the order they are taken.
enum class ConnectPhase {
  checking_installation,
  downloading,
  installing,
  writing_config,
  starting_service,
  connecting_to_network,
  connected,
};

std::string_view phase_name(ConnectPhase phase);
std::string_view phase_message(ConnectPhase phase);

// One report; never fails the connect.
using ProgressReporter = std::function<void(ConnectPhase phase, std::string_view message)>;

// Reports `phase` with its message.
void report(const ProgressReporter& on_progress, ConnectPhase phase);

// The `soulseek-connect-progress` payload: {"phase", "message"} in that order.
nlohmann::ordered_json progress_payload(ConnectPhase phase);

}  // namespace orvale_app_lib::download::slskd
