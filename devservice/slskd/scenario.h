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
  // late_move: a finished download is reported "Completed, Succeeded" this
  // long before its file is moved out of the incomplete folder.
  std::chrono::milliseconds move_delay{0};
};

// "logged_in", "wrong_password", "network_down", "slow_start [MS]" (MS
// defaults to 3000) or "late_move [MS]" (logged in; MS defaults to 1000); a
// message for anything else.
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
