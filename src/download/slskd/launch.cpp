/*
 * Prepares and starts a local slskd daemon. write_daemon_config must run first: it writes
 * slskd.yml in app_dir with the API key. daemon_arguments then builds the command line that names
 * that file, and spawn_local checks every argument and the credentials for NUL bytes before
 * starting the executable. The Soulseek password travels only through the environment.
 */
#include "download/slskd/launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "download/slskd/child_text.h"
#include "fs/file_io.h"
#include "text/ascii_blank.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::download::slskd {

namespace {

std::string path_text(const std::filesystem::path& path) { return text::utf8_lossy(path.string()); }

// A YAML single-quoted scalar: quotes doubled, nothing else escaped.
std::string single_quoted(const std::string& text) {
  // A quote is copied and then doubled, so it's becomes 'it''s'.
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace

std::vector<std::string> daemon_arguments(const SlskdConnectConfig& c) {
  std::vector<std::string> args = {
      "--headless",         "--no-https",
      "--no-version-check", "--volatile",
      "--http-ip-address",  c.host,
      "--http-port",        std::to_string(c.port),
      "--config",           path_text(c.app_dir / kDaemonConfigFileName),
      "--slsk-username",    c.username,
      "--app-dir",          path_text(c.app_dir),
      "--downloads",        path_text(c.downloads_dir),
      "--incomplete",       path_text(c.incomplete_dir),
      "--content-path",     ".",
  };
  // A share is passed only when enabled, present and not blank; a path of only spaces gives
  // --no-share-scan.
  if (c.share_enabled && c.share_path && !text::is_ascii_blank(*c.share_path)) {
    args.push_back("--shared");
    // The share path goes in as stored, while the folders above pass through path_text.
    args.push_back(*c.share_path);
  } else {
    args.push_back("--no-share-scan");
  }
  return args;
}

std::string daemon_config_text(const std::string& api_key) {
  // With key ab'c the line reads key: 'ab''c'.
  return "# Written by Orvale for the slskd it starts, before every start.\n"
         "web:\n"
         "  authentication:\n"
         "    api_keys:\n"
         "      orvale:\n"
         "        key: " +
         single_quoted(api_key) +
         "\n"
         "        role: readwrite\n";
}

Result<void> write_daemon_config(const SlskdConnectConfig& config) {
  // The NUL check runs before the open, so a refused key leaves any existing file untouched.
  ORVALE_TRY(refuse_nul(config.api_key, "A chave da API do slskd"));
  const std::filesystem::path path = config.app_dir / kDaemonConfigFileName;
  // O_NOFOLLOW makes the open fail if slskd.yml is a symbolic link, instead of writing through it.
  // The 0600 here applies only when the file is created.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return AppError::from_errno(errno);
  // An older file may have been made with wider permissions.
  if (::fchmod(fd, 0600) != 0) {
    const int err = errno;
    ::close(fd);
    return AppError::from_errno(err);
  }
  const std::string text = daemon_config_text(config.api_key);
  // On a write failure the close result is dropped and the write error is returned.
  if (auto written = fs::write_all(fd, text); !written) {
    ::close(fd);
    return written;
  }
  // close can itself report an I/O error, so a failed close fails the write.
  if (::close(fd) != 0) return AppError::from_errno(errno);
  return {};
}

Result<std::unique_ptr<platform::ChildProcess>> spawn_local(const std::filesystem::path& binary,
                                                            const SlskdConnectConfig& config) {
  // Settings stored before such texts were refused at the door.
  ORVALE_TRY(refuse_nul(config.username, "O usuário do Soulseek"));
  ORVALE_TRY(refuse_nul(config.password, "A senha do Soulseek"));
  std::vector<std::string> argv = {binary.string()};
  for (auto& a : daemon_arguments(config)) {
    // A NUL would cut a C-string argument short, so any argument containing one stops the start.
    ORVALE_TRY(refuse_nul(a, "Uma configuração do slskd"));
    argv.push_back(std::move(a));
  }
  const std::filesystem::path folder =
      binary.has_parent_path() ? binary.parent_path() : std::filesystem::path(".");
  auto child = platform::spawn_discarding_output(
      argv, folder, {std::string(kPasswordVariable) + "=" + config.password});
  if (!child) return AppError("Falha ao iniciar o slskd: " + child.error().message);
  return child;
}

}  // namespace orvale_app_lib::download::slskd
