#pragma once

#include <chrono>
#include <cstddef>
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

// Answers of a daemon gone wrong, for the program's limits on what it reads.
enum class Answers {
  as_slskd,  // slskd's own shapes
  endless,   // every GET under /api/v0/ streams a JSON array that never ends
  deep,      // a user's downloads nest "directories" deep_levels deep
};

struct Scenario {
  Login login = Login::logged_in;
  Answers answers = Answers::as_slskd;
  std::size_t deep_levels = 500'000;  // about 9 MB of nesting
  // slow_start: the API opens only after this long.
  std::chrono::milliseconds api_delay{0};
  // Time from the API opening to the login's outcome.
  std::chrono::milliseconds login_delay{300};
  // late_move: a finished download is reported "Completed, Succeeded" this
  // long before its file is moved out of the incomplete folder.
  std::chrono::milliseconds move_delay{0};
  // late_move_polls: ... or once the user's downloads have been read this
  // many more times.
  int move_after_polls = 0;
  // failing_searches: every search request is answered with this status.
  int search_status = 0;
  // slow_operations: how long a search start or a download request holds its
  // limiter, as slskd's database write or its look-up of the peer may.
  std::chrono::milliseconds operation_time{0};
};

// "logged_in", "wrong_password", "network_down", "slow_start [MS]" (MS
// defaults to 3000), "late_move [MS]" (logged in; MS defaults to 1000),
// "late_move_polls [N]" (N defaults to 3), "failing_searches [STATUS]"
// (STATUS defaults to 500), "slow_operations [MS]" (logged in; MS defaults to
// 200), "endless_answers" or "deep_answers [LEVELS]" (logged in, LEVELS
// defaults to 500000); a message for anything else.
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
