#pragma once

#include <string>

namespace orvale_app_lib::download::slskd {

// One download at a time of this process into one of slskd's names: two
// transfers of files stored under one name in one folder (two peers' "CD1\01
// - Intro.mp3") could not be told apart once both are there, so the second
// waits until the first has its file. Held for the life of the object.
class LocalNameTurn {
 public:
  // Waits until no other turn of `path` is held, then holds it.
  explicit LocalNameTurn(std::string path);
  ~LocalNameTurn();
  LocalNameTurn(const LocalNameTurn&) = delete;
  LocalNameTurn& operator=(const LocalNameTurn&) = delete;

 private:
  std::string path_;
};

}  // namespace orvale_app_lib::download::slskd
