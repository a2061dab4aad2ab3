/*
 * Implements the shared test helpers: a temporary folder that removes itself, whole-file text
 * writing and reading, folder listings, splitting of NUL-terminated text, a search for leftovers
 * in the system temporary folder, and `FakeAppHandle`, an application handle with no window.
 * `FakeAppHandle` records what the code under test asks of it in vectors guarded by one mutex. Its
 * accessors give the test copies taken under that lock. Its public fields decide what the folder
 * picker and the config folder answer.
 */
#include "support/test_support.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace orvale_test {

// The folder is named after the process id and a random number, so parallel test processes and
// several TempDirs in one process do not collide. create_directory fails on an existing name, so
// up to 100 names are tried before the constructor throws.
TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int i = 0; i < 100; ++i) {
    auto candidate =
        base / ("orvale-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // An iteration error ends the loop early, and remove_all still runs afterwards. Owner
  // permissions are added back only to real folders; a symlink to a folder is passed over, so
  // nothing outside the tree is changed.
  std::error_code ec;
  // Restore permissions a test may have taken away, then remove.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code pe;
    if (it->is_directory(pe) && !it->is_symlink(pe))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, pe);
  }
  std::filesystem::remove_all(path_, ec);
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  // Missing parent folders are created first. Binary mode writes the bytes as given, without
  // newline translation, and any earlier content is replaced.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A file that cannot be opened reads as an empty string.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Every recording method takes `mu_`, because the code under test may call it from other threads.
// The ordered payload is stored as a plain nlohmann::json, whose objects hold their keys sorted
// rather than in the order they were emitted.
void FakeAppHandle::emit(const std::string& event, const nlohmann::ordered_json& payload) const {
  std::lock_guard lock(mu_);
  events_.emplace_back(event, payload);
}

orvale_app_lib::Result<std::filesystem::path> FakeAppHandle::app_config_dir() const {
  // Setting `config_dir_fails` lets a test drive the error path of callers that need the config
  // folder.
  if (config_dir_fails) return orvale_app_lib::AppError("unknown path");
  return config_dir_;
}

void FakeAppHandle::pick_folder(const std::string& title, const std::optional<std::string>& start,
                                orvale_app_lib::shell::FolderPicked done) const {
  {
    std::lock_guard lock(mu_);
    titles_.push_back(title);
    starts_.push_back(start);
  }
  // The title and start are recorded even when the pick is dropped. `done` runs after the lock is
  // released, so a callback that calls back into this handle cannot deadlock on `mu_`.
  if (drop_pick) return;
  done(next_pick);
}

orvale_app_lib::Result<void> FakeAppHandle::open_url(const std::string& url) const {
  std::lock_guard lock(mu_);
  urls_.push_back(url);
  return {};
}

std::vector<std::pair<std::string, nlohmann::json>> FakeAppHandle::events() const {
  std::lock_guard lock(mu_);
  return events_;
}

std::vector<std::string> FakeAppHandle::opened_urls() const {
  std::lock_guard lock(mu_);
  return urls_;
}

std::vector<std::string> FakeAppHandle::picker_titles() const {
  std::lock_guard lock(mu_);
  return titles_;
}

std::vector<std::optional<std::string>> FakeAppHandle::picker_starts() const {
  std::lock_guard lock(mu_);
  return starts_;
}

// Only texts followed by a NUL are returned, and text after the last NUL is dropped: "a\0\0b"
// gives {"a", ""}.
std::vector<std::string> nul_terminated(const std::string& all) {
  std::vector<std::string> texts;
  std::size_t start = 0;
  for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
    texts.push_back(all.substr(start, end - start));
  return texts;
}

// rfind(own, 0) tests only position 0, so this is a prefix match. The trailing hyphen keeps
// process 42's prefix "orvale-test-42-" from matching the entries of process 421.
std::vector<std::filesystem::path> temp_leftovers(const std::string& prefix) {
  const std::string own = prefix + std::to_string(::getpid()) + "-";
  std::vector<std::filesystem::path> found;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    if (e.path().filename().string().rfind(own, 0) == 0) found.push_back(e.path());
  return found;
}

}  // namespace orvale_test
