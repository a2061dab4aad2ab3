#include "download/slskd/daemon_record.h"

#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "download/slskd/port_check.h"
#include "fs/file_io.h"
#include "platform/process_info.h"

namespace orvale_app_lib::download::slskd {

namespace stdfs = std::filesystem;

namespace {

stdfs::path record_path(const SlskdConnectConfig& config) {
  return config.app_dir / kDaemonRecordFileName;
}

// The installed executable as the system names a process running it; a
// daemon started before a reinstall runs the replaced file.
bool runs(const platform::ProcessInfo& process, const stdfs::path& binary) {
  std::error_code ec;
  const std::string installed = stdfs::weakly_canonical(binary, ec).string();
  if (ec) return false;
  const std::string running = process.executable.string();
  return running == installed || running == installed + " (deleted)";
}

}  // namespace

void record_daemon(const SlskdConnectConfig& config, int daemon_pid) {
  (void)fs::write_file(record_path(config),
                       std::to_string(daemon_pid) + " " + std::to_string(::getpid()) + "\n");
}

void stop_stale_daemon(const SlskdConnectConfig& config, const stdfs::path& binary,
                       const StaleDaemonTimings& timings) {
  std::ifstream in(record_path(config));
  int daemon = 0, owner = 0;
  if (!(in >> daemon >> owner)) return;
  const auto process = platform::running_process(daemon);
  if (!process || !runs(*process, binary) || process->parent_pid == owner) return;
  if (!platform::kill_process(daemon)) return;
  // Its port is released a moment after the process is seen to end.
  const auto deadline = std::chrono::steady_clock::now() + timings.wait;
  while ((platform::running_process(daemon) || !check_port_available(config.host, config.port)) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(timings.pause);
}

}  // namespace orvale_app_lib::download::slskd
