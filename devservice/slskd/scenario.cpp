/*
 * Turns scenario text, a name and at most one number, into a Scenario. It starts from the defaults
 * and changes only the fields that the name governs. choose_scenario takes the text from the
 * command-line flag, else from the file beside the executable, else returns the default logged-in
 * scenario. Failures come back as nullopt with a message in error, and any text after the name and
 * its number is not read.
 */
#include "devservice/slskd/scenario.h"

#include <fstream>
#include <sstream>

namespace orvale_slskd_standin {

std::optional<Scenario> parse_scenario(const std::string& text, std::string& error) {
  std::istringstream in(text);
  std::string name;
  in >> name;
  Scenario s;
  if (name == "logged_in") {
    s.login = Login::logged_in;
  } else if (name == "wrong_password") {
    s.login = Login::wrong_password;
  } else if (name == "network_down") {
    s.login = Login::network_down;
  } else if (name == "slow_start" || name == "late_move" || name == "slow_operations") {
    // The default is set before reading, so a name given without a number keeps it.
    long ms = name == "slow_start" ? 3000 : name == "late_move" ? 1000 : 200;
    // With no number, reading reaches the end of the text and sets eof along with fail; that is
    // accepted. Only a failure before the end, such as "slow_start abc", is an error.
    if (in >> ms; in.fail() && !in.eof()) {
      error = name + " takes a number of milliseconds";
      return std::nullopt;
    }
    (name == "slow_start"  ? s.api_delay
     : name == "late_move" ? s.move_delay
                           : s.operation_time) = std::chrono::milliseconds(ms);
  } else if (name == "late_move_polls" || name == "failing_searches") {
    int n = name == "late_move_polls" ? 3 : 500;
    if (in >> n; in.fail() && !in.eof()) {
      error = name + " takes a number";
      return std::nullopt;
    }
    (name == "late_move_polls" ? s.move_after_polls : s.search_status) = n;
  } else if (name == "endless_answers") {
    s.answers = Answers::endless;
  } else if (name == "deep_answers") {
    s.answers = Answers::deep;
    // The same rule applies: a bare "deep_answers" keeps the 500000 levels from Scenario's
    // default.
    if (in >> s.deep_levels; in.fail() && !in.eof()) {
      error = "deep_answers takes a number of levels";
      return std::nullopt;
    }
  } else {
    error = "unknown scenario: " + name;
    return std::nullopt;
  }
  return s;
}

std::optional<Scenario> choose_scenario(const std::optional<std::string>& flag,
                                        const std::filesystem::path& executable_dir,
                                        std::string& error) {
  if (flag) return parse_scenario(*flag, error);
  std::ifstream file(executable_dir / kScenarioFileName);
  // A missing or unreadable file is no error; the default logged-in scenario applies.
  if (!file) return Scenario{};
  std::stringstream text;
  text << file.rdbuf();
  return parse_scenario(text.str(), error);
}

}  // namespace orvale_slskd_standin
