#include "download/slskd/install.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "commands/config_dir.h"
#include "fs/file_io.h"
#include "http/pooled_client.h"
#include "http/uuid_v4.h"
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

// Removes the work folder with its contents when it goes, best effort.
struct WorkFolder {
  stdfs::path path;
  ~WorkFolder() {
    std::error_code ignored;
    stdfs::remove_all(path, ignored);
  }
};

// What the release metadata names for our asset.
struct ChosenAsset {
  std::string url;
  std::string digest;
};

Result<ChosenAsset> choose_asset(const nlohmann::json& release, const std::string& asset) {
  const auto assets = release.is_object() ? release.find("assets") : release.end();
  if (release.is_object() && assets != release.end() && assets->is_array()) {
    for (const auto& entry : *assets) {
      const auto name = entry.is_object() ? entry.find("name") : entry.end();
      if (!entry.is_object() || name == entry.end() || !name->is_string() ||
          name->get<std::string>() != asset) {
        continue;
      }
      const auto url = entry.find("browser_download_url");
      if (url == entry.end() || !url->is_string()) {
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
      return ChosenAsset{url->get<std::string>(), digest->get<std::string>()};
    }
  }
  return download_failed("asset '" + asset + "' não encontrado na release " + kSlskdVersion + ".");
}

Result<std::string> fetch_archive(http::PooledClient& client, const ReleaseSource& release) {
  http::PooledRequest metadata;
  metadata.url =
      release.api_base_url + "/repos/slskd/slskd/releases/tags/" + std::string(kSlskdVersion);
  metadata.headers.push_back("User-Agent: orvale");
  metadata.timeout = kReleaseMetadataTimeout;
  const auto answer = client.send(metadata);
  if (answer.no_answer) return download_failed(*answer.no_answer);
  // The status is not looked at: an error answer has no matching asset.
  nlohmann::json parsed;
  try {
    if (answer.body_error) throw std::runtime_error(*answer.body_error);
    parsed = nlohmann::json::parse(answer.body);
  } catch (const std::exception& e) {
    return download_failed(std::string("resposta inesperada do GitHub (") + e.what() + ").");
  }
  ORVALE_ASSIGN(auto chosen, choose_asset(parsed, asset_name()));

  http::PooledRequest archive;
  archive.url = chosen.url;
  archive.connect_timeout = kReleaseConnectTimeout;
  archive.stall_limit = kArchiveStallLimit;
  auto body = client.send(archive);
  if (body.no_answer) return download_failed(*body.no_answer);
  if (body.body_error) return download_failed("conexão interrompida (" + *body.body_error + ").");
  const std::string computed = sha256_digest(body.body);
  if (computed != chosen.digest) {
    return download_failed("checksum não confere (esperado " + chosen.digest + ", obtido " +
                           computed + ").");
  }
  return std::move(body.body);
}

// Copies through a temporary name beside the target, so that a failed copy
// never leaves a partial file where later connects take it as installed.
Result<void> put_executable(const stdfs::path& extracted, const stdfs::path& binary) {
  std::error_code ec;
  stdfs::create_directories(binary.parent_path(), ec);
  if (ec) return install_failed(ec.message());
  const auto suffix = http::try_new_uuid_v4();
  if (!suffix) return install_failed(suffix.error().message);
  const stdfs::path partial = binary.parent_path() / (".slskd-" + *suffix);
  auto fail = [&](const std::error_code& cause) {
    std::error_code ignored;
    stdfs::remove(partial, ignored);
    return install_failed(cause.message());
  };
  stdfs::copy_file(extracted, partial, ec);
  if (ec) return fail(ec);
  if (::chmod(partial.c_str(), 0755) != 0) return fail({errno, std::generic_category()});
  stdfs::rename(partial, binary, ec);
  if (ec) return fail(ec);
  return {};
}

}  // namespace

std::string asset_name() {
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
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "sha256:";
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0F];
  }
  return out;
}

Result<void> install(const stdfs::path& binary, const ProgressReporter& on_progress,
                     const ReleaseSource& release) {
  report(on_progress, ConnectPhase::downloading);
  http::PooledClient client(release.ca_pem);
  ORVALE_ASSIGN(const std::string archive, fetch_archive(client, release));
  report(on_progress, ConnectPhase::installing);

  std::error_code ec;
  const stdfs::path temp = stdfs::temp_directory_path(ec);
  if (ec) return install_failed(ec.message());
  const auto suffix = http::try_new_uuid_v4();
  if (!suffix) return install_failed(suffix.error().message);
  WorkFolder work{temp / ("orvale-slskd-install-" + *suffix)};
  const stdfs::path extracted = work.path / "extracted";
  stdfs::create_directories(extracted, ec);
  if (ec) return install_failed(ec.message());
  const stdfs::path archive_path = work.path / asset_name();
  if (auto written = fs::write_file(archive_path, archive); !written) {
    return install_failed(written.error().message);
  }
  auto unpacked =
      platform::run_to_completion({kArchiveTool, "-xf", text::utf8_lossy(archive_path.string()),
                                   "-C", text::utf8_lossy(extracted.string())});
  if (!unpacked) {
    return install_failed("não foi possível extrair o pacote (" + unpacked.error().message + ").");
  }
  if (!*unpacked) return install_failed("não foi possível extrair o pacote.");
  const stdfs::path executable = extracted / "slskd";
  if (!stdfs::is_regular_file(stdfs::symlink_status(executable, ec))) {
    return install_failed("executável não encontrado no pacote baixado.");
  }
  return put_executable(executable, binary);
}

}  // namespace orvale_app_lib::download::slskd
