/*
 * Installs the pinned slskd release. install fetches the release metadata and picks the asset
 * named by asset_name, which must carry a digest. It then streams the archive into a uniquely
 * named work folder while hashing it, compares the hash with that digest, and unpacks the archive
 * with the platform's archive tool. Finally it copies the unpacked executable beside `binary`
 * under a temporary name and renames it into place. The WorkFolder guard removes the work folder
 * on every return once it exists. Sha256 is shared by the archive check and sha256_digest, so both
 * produce the same "sha256:<hex>" form.
 */
#include "download/slskd/install.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <optional>

#include "commands/config_dir.h"
#include "download/own_temp_folders.h"
#include "fs/file_io.h"
#include "fs/look_up.h"
#include "http/answer_limit.h"
#include "http/pooled_client.h"
#include "http/uuid_v4.h"
#include "json/depth_limit.h"
#include "platform/child_process.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::download::slskd {

namespace {

namespace stdfs = std::filesystem;

AppError download_failed(const std::string& detail) {
  return AppError("Falha ao baixar o slskd: " + detail);
}

AppError install_failed(const std::string& detail) {
  return AppError("Falha ao instalar o slskd: " + detail);
}

// Listed with the run's own temporary folders, so that the program's end
// removes it when it cuts an install short; removed with its contents when
// it goes.
struct WorkFolder {
  stdfs::path path;
  // Because the guard is a local in install, each early failure return after it is built also
  // removes the download and the unpacked files.
  ~WorkFolder() { OwnTempFolders::process().remove(path); }
};

Result<stdfs::path> make_work_folder(const stdfs::path& temp, const std::string& suffix) {
  return OwnTempFolders::process().make([&]() -> Result<stdfs::path> {
    stdfs::path folder = temp / ("orvale-slskd-install-" + suffix);
    // Mode 0700 gives access to the owner only; mkdir fails rather than reuse an existing folder
    // of that name.
    if (::mkdir(folder.c_str(), 0700) != 0) return AppError::from_errno(errno);
    return folder;
  });
}

// What the release metadata names for our asset.
struct ChosenAsset {
  std::string url;
  std::string digest;
};

Result<ChosenAsset> choose_asset(const nlohmann::json& release, const std::string& asset) {
  // A release that is not an object, or that has no "assets" array, falls through to the "not
  // found" error.
  const auto assets = release.is_object() ? release.find("assets") : release.end();
  if (release.is_object() && assets != release.end() && assets->is_array()) {
    // The first entry whose name matches exactly is taken; any later entry with the same name is
    // never looked at.
    for (const auto& entry : *assets) {
      const auto name = entry.is_object() ? entry.find("name") : entry.end();
      if (!entry.is_object() || name == entry.end() || !name->is_string() ||
          name->get<std::string>() != asset) {
        continue;
      }
      const auto url = entry.find("browser_download_url");
      if (url == entry.end() || !url->is_string()) {
        // A matching entry without a URL ends the search with this error instead of moving on to
        // another entry.
        return download_failed("release sem URL de download.");
      }
      // The program runs what it installs: an archive that cannot be checked
      // is never fetched.
      const auto digest = entry.find("digest");
      if (digest == entry.end() || !digest->is_string()) {
        return download_failed("a release " + std::string(kSlskdVersion) +
                               " não informa o checksum SHA-256 do pacote; a instalação foi "
                               "cancelada.");
      }
      // The digest is kept verbatim and later compared as a string with Sha256::text, so it must
      // be "sha256:" followed by lower-case hex.
      return ChosenAsset{url->get<std::string>(), digest->get<std::string>()};
    }
  }
  return download_failed("asset '" + asset + "' não encontrado na release " + kSlskdVersion + ".");
}

// SHA-256 over bytes as they come, written as the release metadata writes it.
class Sha256 {
 public:
  // Copying is deleted because two copies would both free the same context in their destructors.
  Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }
  ~Sha256() { EVP_MD_CTX_free(ctx_); }
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes) { EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()); }
  // Finalises the context, so each object yields one digest; both callers call it exactly once,
  // after the last update.
  std::string text() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_, digest, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "sha256:";
    for (unsigned int i = 0; i < length; ++i) {
      // Each byte becomes two digits, high nibble first: 0xA5 gives "a5", and SHA-256's 32 bytes
      // give 64 digits.
      out += kHex[digest[i] >> 4];
      out += kHex[digest[i] & 0x0F];
    }
    return out;
  }

 private:
  EVP_MD_CTX* ctx_;
};

Result<ChosenAsset> fetch_metadata(http::PooledClient& client, const ReleaseSource& release,
                                   const ReleaseLimits& limits) {
  http::PooledRequest metadata;
  metadata.url =
      release.api_base_url + "/repos/slskd/slskd/releases/tags/" + std::string(kSlskdVersion);
  metadata.headers.push_back("User-Agent: orvale");
  metadata.timeout = kReleaseMetadataTimeout;
  metadata.max_body_bytes = limits.metadata_bytes;
  const auto answer = client.send(metadata);
  if (answer.no_answer) return download_failed(*answer.no_answer);
  // The status is not looked at: an error answer has no matching asset.
  nlohmann::json parsed;
  try {
    // Turning a body error into an exception lets it share the parse-failure message below.
    if (answer.body_error) throw std::runtime_error(*answer.body_error);
    parsed = json_read::parse_with_depth_limit(answer.body);
  } catch (const std::exception& e) {
    return download_failed(std::string("resposta inesperada do GitHub (") + e.what() + ").");
  }
  return choose_asset(parsed, asset_name());
}

// The archive goes to `path` as it arrives, so that its size costs disk, not
// memory, and is hashed on the way.
Result<void> fetch_archive(http::PooledClient& client, const ChosenAsset& chosen,
                           const stdfs::path& path, const ReleaseLimits& limits) {
  // O_CLOEXEC keeps this descriptor out of child processes.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return install_failed(AppError::from_errno(errno).message);
  std::optional<AppError> write_error;
  Sha256 hash;
  http::PooledRequest archive;
  archive.url = chosen.url;
  archive.connect_timeout = kReleaseConnectTimeout;
  archive.stall_limit = kArchiveStallLimit;
  archive.max_body_bytes = limits.archive_bytes;
  // The bytes are hashed even when the write fails, but the install then fails on write_error
  // before the hash is used. The return value reports whether the write succeeded.
  archive.body_sink = [&](std::string_view bytes) {
    hash.update(bytes);
    auto written = fs::write_all(fd, bytes);
    if (!written) write_error = written.error();
    return written.ok();
  };
  const auto body = client.send(archive);
  // The descriptor is closed before any result is checked, so no path leaks it. A close error is
  // kept only if no write error came first.
  if (::close(fd) != 0 && !write_error) write_error = AppError::from_errno(errno);
  // The checks run in order: no answer, then the local write error, then the size limit, then an
  // interrupted body. The digest is compared only when all of these pass.
  if (body.no_answer) return download_failed(*body.no_answer);
  if (write_error) return install_failed(write_error->message);
  if (body.body_too_large) {
    return download_failed("o pacote passou do limite de " + http::size_text(limits.archive_bytes) +
                           ".");
  }
  if (body.body_error) return download_failed("conexão interrompida (" + *body.body_error + ").");
  const std::string computed = hash.text();
  if (computed != chosen.digest) {
    return download_failed("checksum não confere (esperado " + chosen.digest + ", obtido " +
                           computed + ").");
  }
  return {};
}

// Copies through a temporary name beside the target, so that a failed copy
// never leaves a partial file where later connects take it as installed.
Result<void> put_executable(const stdfs::path& extracted, const stdfs::path& binary) {
  std::error_code ec;
  stdfs::create_directories(binary.parent_path(), ec);
  if (ec) return install_failed(system_error_text(ec));
  const auto suffix = http::try_new_uuid_v4();
  if (!suffix) return install_failed(suffix.error().message);
  // The partial file sits in the target's own folder, so the rename below replaces the target in
  // one step and never across filesystems.
  const stdfs::path partial = binary.parent_path() / (".slskd-" + *suffix);
  // Errors while removing the partial file are ignored, so the reported cause stays the one that
  // made the copy fail.
  auto fail = [&](const std::error_code& cause) {
    std::error_code ignored;
    stdfs::remove(partial, ignored);
    return install_failed(system_error_text(cause));
  };
  stdfs::copy_file(extracted, partial, ec);
  if (ec) return fail(ec);
  // The mode is set before the rename, so the file is executable as soon as it appears under the
  // final name.
  if (::chmod(partial.c_str(), 0755) != 0) return fail({errno, std::generic_category()});
  stdfs::rename(partial, binary, ec);
  if (ec) return fail(ec);
  return {};
}

}  // namespace

std::string asset_name() {
  // For example "slskd-0.26.0-linux-x64.zip" on Linux.
  return "slskd-" + std::string(kSlskdVersion) + "-" + kAssetPlatform + ".zip";
}

Result<stdfs::path> binary_path(const shell::AppHandle& app) {
  auto dir = commands::config_dir(app);
  if (!dir) {
    return AppError("Não foi possível localizar o diretório de dados do app: " +
                    dir.error().message);
  }
  return *dir / "bin" / "slskd";
}

std::string sha256_digest(std::string_view bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.text();
}

Result<void> install(const stdfs::path& binary, const ProgressReporter& on_progress,
                     const ReleaseSource& release, const ReleaseLimits& limits) {
  report(on_progress, ConnectPhase::downloading);
  http::PooledClient client(release.ca_pem);
  // The metadata comes first, so a release without a digest fails before anything is written to
  // disk.
  ORVALE_ASSIGN(const ChosenAsset chosen, fetch_metadata(client, release, limits));

  std::error_code ec;
  const stdfs::path temp = stdfs::temp_directory_path(ec);
  if (ec) return install_failed(system_error_text(ec));
  const auto suffix = http::try_new_uuid_v4();
  if (!suffix) return install_failed(suffix.error().message);
  auto made = make_work_folder(temp, *suffix);
  if (!made) return install_failed(made.error().message);
  WorkFolder work{*made};
  const stdfs::path extracted = work.path / "extracted";
  stdfs::create_directory(extracted, ec);
  if (ec) return install_failed(system_error_text(ec));
  const stdfs::path archive_path = work.path / asset_name();
  ORVALE_TRY(fetch_archive(client, chosen, archive_path, limits));
  // "installing" is reported only after fetch_archive has matched the digest.
  report(on_progress, ConnectPhase::installing);

  // The first check covers the tool failing to run at all; the second covers a run whose result
  // reads as false.
  auto unpacked =
      platform::run_to_completion({kArchiveTool, "-xf", text::utf8_lossy(archive_path.string()),
                                   "-C", text::utf8_lossy(extracted.string())});
  if (!unpacked) {
    return install_failed("não foi possível extrair o pacote (" + unpacked.error().message + ").");
  }
  if (!*unpacked) return install_failed("não foi possível extrair o pacote.");
  const stdfs::path executable = extracted / "slskd";
  // Links are kept, not followed, so a link named slskd in the archive is refused as "not a file"
  // instead of being copied through.
  const fs::LookUp unpacked_executable = fs::look_up(executable, fs::Links::keep);
  if (unpacked_executable.failed()) return install_failed(unpacked_executable.cause().message);
  if (!unpacked_executable.is(fs::Kind::file)) {
    return install_failed("executável não encontrado no pacote baixado.");
  }
  // The work folder, archive and extracted tree are removed by `work` after this returns, whether
  // or not the copy succeeded.
  return put_executable(executable, binary);
}

}  // namespace orvale_app_lib::download::slskd
