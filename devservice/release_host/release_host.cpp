/*
 * Serves a fake GitHub release of slskd over HTTP on loopback. start first zips the given program
 * with bsdtar and keeps the bytes in memory, then registers routes and listens on a background
 * thread. A client fetches release metadata by tag, follows the asset's browser_download_url, is
 * redirected to /objects/<name>, and receives the cached archive. Each Scenario other than ok
 * changes one step: the listed asset name, the digest, the archive layout, or whether the metadata
 * or the download ever ends. Every request, on any path, is counted before routing.
 */
#include "devservice/release_host/release_host.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace orvale_release_host {

namespace {

namespace stdfs = std::filesystem;

// The only tag served: the tags route answers 404 for any other, and the asset name and download
// URL embed it.
constexpr const char* kTag = "0.26.0";
// Shared by all hosts in the process, so each build_archive call gets its own work folder even
// when several hosts start.
std::atomic<int> next_work_id{0};

// Chosen at compile time: macOS builds list the osx-x64 zip, all other builds linux-x64.
std::string asset_name() {
#if defined(__APPLE__)
  return std::string("slskd-") + kTag + "-osx-x64.zip";
#else
  return std::string("slskd-") + kTag + "-linux-x64.zip";
#endif
}

// Produces the "sha256:<hex>" form used in the asset's digest field; each byte becomes two
// lowercase hex digits, high nibble first, so 0xA7 gives "a7".
std::string sha256(const std::string& bytes) {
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

// Runs bsdtar to zip the folder's contents; false when it fails.
bool zip_folder(const stdfs::path& folder, const stdfs::path& zip) {
  // In the child, execlp replaces the process; if bsdtar cannot be run, _exit(127) ends the child
  // without running the parent's exit handlers, and the parent sees a nonzero exit status.
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    execlp("bsdtar", "bsdtar", "--format", "zip", "-cf", zip.c_str(), "-C", folder.c_str(), ".",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // Retries waitpid only when a signal interrupted it.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The same bytes over and over, until the client hangs up.
void answer_without_end(httplib::Response& res, const char* content_type, std::string head,
                        std::string piece) {
  // The provider receives the running offset: the call at offset 0 writes head and every later
  // call writes piece. It never signals the end and returns sink.write's result, so streaming
  // stops only once a write fails.
  res.set_chunked_content_provider(content_type, [head = std::move(head), piece = std::move(piece)](
                                                     size_t offset, httplib::DataSink& sink) {
    if (offset == 0) return sink.write(head.data(), head.size());
    return sink.write(piece.data(), piece.size());
  });
}

}  // namespace

// Names must match the enumerator spellings exactly; anything else, including a different letter
// case, gives nullopt.
std::optional<Scenario> parse_scenario(const std::string& name) {
  if (name == "ok") return Scenario::ok;
  if (name == "missing_asset") return Scenario::missing_asset;
  if (name == "wrong_digest") return Scenario::wrong_digest;
  if (name == "no_digest") return Scenario::no_digest;
  if (name == "no_executable") return Scenario::no_executable;
  if (name == "endless_metadata") return Scenario::endless_metadata;
  if (name == "endless_archive") return Scenario::endless_archive;
  return std::nullopt;
}

// Holds all of ReleaseHost's state: archive holds the zip bytes once build_archive succeeds, and
// port stays 0 until a bind succeeds.
struct ReleaseHost::Impl {
  stdfs::path program;
  Scenario scenario;
  std::string archive;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::atomic<int> requests{0};

  // The work folder name joins the process id and next_work_id, and the folder is removed before
  // use so leftovers from an earlier run cannot end up in the zip.
  bool build_archive(std::string& error) {
    std::error_code ec;
    const stdfs::path work =
        stdfs::temp_directory_path() /
        ("orvale-release-host-" + std::to_string(getpid()) + "-" + std::to_string(next_work_id++));
    const stdfs::path content = work / "content";
    stdfs::remove_all(work, ec);
    // For no_executable the program sits under slskd-<tag>/slskd instead of at the archive's top
    // level.
    const stdfs::path target = scenario == Scenario::no_executable
                                   ? content / (std::string("slskd-") + kTag) / "slskd"
                                   : content / "slskd";
    stdfs::create_directories(target.parent_path(), ec);
    // ec is checked once after both calls, so a failure in either reaches the same error path.
    if (!ec) stdfs::copy_file(program, target, ec);
    if (ec) {
      error = "cannot copy " + program.string() + ": " + ec.message();
      stdfs::remove_all(work, ec);
      return false;
    }
    // Sets rwxr-xr-x on the copy so the program in the archive can be run after extraction.
    stdfs::permissions(target, stdfs::perms(0755), ec);
    std::ofstream(content / "LICENSE") << "A stand-in of the slskd release, for tests.\n";
    const stdfs::path zip = work / asset_name();
    if (!zip_folder(content, zip)) {
      error = "bsdtar could not make the archive";
      stdfs::remove_all(work, ec);
      return false;
    }
    std::ifstream in(zip, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    archive = bytes.str();
    stdfs::remove_all(work, ec);
    return true;
  }

  nlohmann::ordered_json asset_json(const std::string& name) const {
    // The URLs use port, so this must run after start has bound it; the tags route calls it on
    // each request.
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    nlohmann::ordered_json a;
    a["url"] = origin + "/repos/slskd/slskd/releases/assets/1";
    a["id"] = 1;
    a["name"] = name;
    a["label"] = "";
    a["content_type"] = "application/zip";
    a["state"] = "uploaded";
    // size is always the real archive length, even when the digest is altered or null.
    a["size"] = archive.size();
    switch (scenario) {
      case Scenario::wrong_digest:
        // Hashing the archive with extra bytes appended gives a well-formed digest that cannot
        // match the download.
        a["digest"] = sha256(archive + "tampered");
        break;
      case Scenario::no_digest:
        a["digest"] = nullptr;
        break;
      default:
        a["digest"] = sha256(archive);
    }
    a["download_count"] = 0;
    a["browser_download_url"] = origin + "/slskd/slskd/releases/download/" + kTag + "/" + name;
    return a;
  }

  void routes() {
    // Runs before any route: it counts every request and answers 403 to /repos/ paths that lack a
    // User-Agent, while download and object paths need no such header.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      ++requests;
      // GitHub refuses API requests without a User-Agent.
      if (req.path.rfind("/repos/", 0) == 0 && !req.has_header("User-Agent")) {
        res.status = 403;
        res.set_content(
            R"({"message":"Request forbidden by administrative rules. Please make sure your request has a User-Agent header"})",
            "application/json");
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Get(R"(/repos/slskd/slskd/releases/tags/(.+))", [this](const httplib::Request& req,
                                                                  httplib::Response& res) {
      // Only kTag is served; for example /repos/slskd/slskd/releases/tags/latest gets 404.
      if (req.matches[1] != kTag) {
        res.status = 404;
        res.set_content(R"({"message":"Not Found","status":"404"})", "application/json");
        return;
      }
      if (scenario == Scenario::endless_metadata) {
        // The head opens the assets array and each later chunk appends one more asset object, so
        // the JSON never closes.
        return answer_without_end(res, "application/json", R"({"tag_name":"0.26.0","assets":[)",
                                  R"({"name":"slskd-0.26.0-other.zip"},)");
      }
      nlohmann::ordered_json release;
      release["tag_name"] = kTag;
      release["name"] = kTag;
      release["draft"] = false;
      release["prerelease"] = false;
      release["assets"] = nlohmann::ordered_json::array();
      // missing_asset lists the linux-arm64 name, which differs from asset_name on either
      // platform, so the client finds no asset for its own platform.
      const std::string listed = scenario == Scenario::missing_asset
                                     ? std::string("slskd-") + kTag + "-linux-arm64.zip"
                                     : asset_name();
      release["assets"].push_back(asset_json(listed));
      res.set_content(release.dump(), "application/json");
    });
    server.Get(R"(/slskd/slskd/releases/download/([^/]+)/([^/]+))",
               [](const httplib::Request& req, httplib::Response& res) {
                 // Only the file name is carried over, and /objects/ answers every name with the
                 // same archive.
                 res.set_redirect("/objects/" + std::string(req.matches[2]));
               });
    server.Get(R"(/objects/([^/]+))", [this](const httplib::Request&, httplib::Response& res) {
      if (scenario == Scenario::endless_archive)
        return answer_without_end(res, "application/octet-stream", archive, archive);
      res.set_content(archive, "application/octet-stream");
    });
  }
};

ReleaseHost::ReleaseHost(stdfs::path program, Scenario scenario) : impl_(std::make_unique<Impl>()) {
  impl_->program = std::move(program);
  impl_->scenario = scenario;
}

ReleaseHost::~ReleaseHost() { stop(); }

// The archive is built before routes and binding, so a failed build never opens a port.
bool ReleaseHost::start(std::uint16_t port, std::string& error) {
  if (!impl_->build_archive(error)) return false;
  impl_->routes();
  // bind_to_any_port returns the chosen port or a negative value, and a failed bind_to_port leaves
  // port at 0, so the check below catches both failures.
  if (port == 0) {
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  } else if (impl_->server.bind_to_port("127.0.0.1", port)) {
    impl_->port = port;
  }
  if (impl_->port <= 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port);
    return false;
  }
  // listen_after_bind blocks inside the thread; the spin-wait returns only once the server reports
  // running, so requests made right after start are accepted.
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::yield();
  return true;
}

// The destructor calls this again; join runs only while the thread is joinable, so a second call
// does not join twice.
void ReleaseHost::stop() {
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

// Gives port 0 until a start has succeeded.
std::string ReleaseHost::base_url() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port);
}

int ReleaseHost::requests() const { return impl_->requests.load(); }

}  // namespace orvale_release_host
