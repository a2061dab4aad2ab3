#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace orvale_slskd_standin {

// How the stand-in's Soulseek login goes.
enum class Login {
  logged_in,       // connects and logs in
  wrong_password,  // connects to the server, which refuses the login
  network_down,    // never reaches the server
};

struct Scenario {
  Login login = Login::logged_in;
  // slow_start: the API opens only after this long.
  std::chrono::milliseconds api_delay{0};
  // Time from the API opening to the login's outcome.
  std::chrono::milliseconds login_delay{300};
};

// "logged_in", "wrong_password", "network_down" or "slow_start [MS]" (MS
// defaults to 3000); a message for anything else.
std::optional<Scenario> parse_scenario(const std::string& text, std::string& error);

// The file beside the executable that names the scenario when the command
// line does not (the application starts the stand-in with slskd's own
// command line).
inline constexpr const char* kScenarioFileName = "orvale-standin-scenario";

// The scenario from `flag` when given, else from the file beside the
// executable, else logged in.
std::optional<Scenario> choose_scenario(const std::optional<std::string>& flag,
                                        const std::filesystem::path& executable_dir,
                                        std::string& error);

}  // namespace orvale_slskd_standin
