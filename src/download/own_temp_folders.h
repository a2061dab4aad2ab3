#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <set>

#include "error/result.h"

namespace orvale_app_lib::download {

// The folders this run has made in the system temporary folder and not yet
// removed, so that the program's end removes those its tasks had no time to,
// and only its own.
class OwnTempFolders {
 public:
  static OwnTempFolders& process();

  // Lists the folder `make` creates; once the end has begun nothing is made
  // and the answer is the closing text.
  Result<std::filesystem::path> make(const std::function<Result<std::filesystem::path>()>& make);
  // Removes the folder with everything in it and forgets it; failures are
  // ignored.
  void remove(const std::filesystem::path& folder);
  // For the program's end, once nothing writes into them: removes every
  // folder still listed (never through a link), and no folder is made after.
  void remove_all();

 private:
  std::mutex mu_;
  bool ended_ = false;
  std::set<std::filesystem::path> folders_;
};

}  // namespace orvale_app_lib::download
