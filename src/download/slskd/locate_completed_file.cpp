#include "download/slskd/locate_completed_file.h"

#include <vector>

#include "fs/file_io.h"

namespace orvale_app_lib::download::slskd {

namespace stdfs = std::filesystem;

namespace {

// The plain files below `root`. A link is never followed, so a link to a
// folder of the user's never leads there.
std::vector<stdfs::path> files_below(const stdfs::path& root) {
  std::vector<stdfs::path> files;
  std::vector<stdfs::path> stack{root};
  while (!stack.empty()) {
    const stdfs::path folder = std::move(stack.back());
    stack.pop_back();
    std::error_code ec;
    stdfs::directory_iterator it(folder, ec);
    for (; !ec && it != stdfs::directory_iterator(); it.increment(ec)) {
      std::error_code status_ec;
      const stdfs::file_status status = it->symlink_status(status_ec);
      if (status_ec) continue;
      if (stdfs::is_directory(status)) {
        stack.push_back(it->path());
      } else if (stdfs::is_regular_file(status)) {
        files.push_back(it->path());
      }
    }
  }
  return files;
}

// slskd does not overwrite: when the name is taken in its downloads folder it
// stores the file as "<stem>_<ticks><extension>" instead.
bool is_sought_name(const std::string& name, std::string_view sought) {
  if (name == sought) return true;
  const stdfs::path sought_path{std::string(sought)};
  const std::string stem = sought_path.stem().string() + "_";
  const std::string extension = sought_path.extension().string();
  if (name.size() <= stem.size() + extension.size() || name.compare(0, stem.size(), stem) != 0 ||
      name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
    return false;
  for (std::size_t i = stem.size(); i < name.size() - extension.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

}  // namespace

std::string_view remote_base_name(std::string_view remote_filename) {
  const std::size_t cut = remote_filename.find_last_of("/\\");
  return cut == std::string_view::npos ? remote_filename : remote_filename.substr(cut + 1);
}

std::optional<stdfs::path> locate_completed_file(const stdfs::path& folder,
                                                 std::string_view remote_filename,
                                                 stdfs::file_time_type earliest) {
  const std::string_view sought = remote_base_name(remote_filename);
  std::optional<stdfs::path> best;
  stdfs::file_time_type best_time{};
  for (const stdfs::path& file : files_below(folder)) {
    const std::string name = file.filename().string();
    if (sought.empty() || !is_sought_name(name, sought) || !fs::is_valid_utf8(name)) continue;
    std::error_code ec;
    const auto modified = stdfs::last_write_time(file, ec);
    if (ec || modified < earliest) continue;
    if (!best || modified > best_time) {
      best = file;
      best_time = modified;
    }
  }
  return best;
}

}  // namespace orvale_app_lib::download::slskd
