#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "commands/slskd_connect_config.h"
#include "devservice/release_host/release_host.h"
#include "download/slskd/connection.h"
#include "download/slskd/daemon_record.h"
#include "download/slskd/launch.h"
#include "download/slskd/local_host.h"
#include "download/slskd/port_check.h"
#include "download/slskd/readiness.h"
#include "download/slskd/slskd_state.h"
#include "platform/process_info.h"
#include "slskd_fixture.h"
#include "slskd_standin_fixture.h"
#include "support/http_double.h"

namespace slskd = orvale_app_lib::download::slskd;
namespace commands = orvale_app_lib::commands;
using orvale_test::PhaseRecorder;
using orvale_test::SlskdFixture;
using Phases = std::vector<std::string>;

namespace {

// Builds the connect settings from the fixture's app settings and stored secrets the way the
// command layer does, failing the test when that is refused.
slskd::SlskdConnectConfig built(SlskdFixture& f) {
  auto c = commands::build_slskd_connect_config(f.app, f.secrets.keys);
  EXPECT_TRUE(c.ok()) << c.error().message;
  return *c;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// A daemon on another loopback address, so that its host is not a local name.
class RemoteDaemon {
 public:
  // Loopback, yet not one of the exact names is_local_host accepts, so connect treats a daemon
  // here as remote.
  static constexpr const char* kHost = "127.0.0.2";
  // stop comes first because listen_after_bind blocks the thread until the server is stopped; only
  // then can the join return.
  ~RemoteDaemon() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  httplib::Server& server() { return server_; }
  std::uint16_t start() {
    // bind_to_any_port takes a free port, and the wait below returns only once the server is
    // running, so callers can send requests at once.
    port_ = static_cast<std::uint16_t>(server_.bind_to_any_port(kHost));
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
    return port_;
  }
  std::uint16_t port() const { return port_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
};

// A daemon's status answer.
template <typename Double>
void serve_status(Double& d, int status, std::string body) {
  // The handler captures by copy because it runs long after this call has returned.
  d.server().Get("/api/v0/application", [=](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(body, "application/json");
  });
}

// Holds a connect at the start of its readiness wait until the daemon
// answers its status with `connected` as the state it keeps, so a short
// deadline runs out only after the daemon has settled, however slowly it
// started.
slskd::ProgressReporter hold_until_settled(const SlskdFixture& f, const std::string& api_key,
                                           bool connected) {
  // Captures the fixture by reference, so the reporter must not outlive it; every phase other than
  // connecting_to_network returns at once.
  return [&f, api_key, connected](slskd::ConnectPhase phase, std::string_view) {
    if (phase != slskd::ConnectPhase::connecting_to_network) return;
    const auto daemon = slskd::make_connection("127.0.0.1", f.port, api_key);
    // A guard against a hang, not a measurement.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < give_up) {
      const auto answer = daemon.get("/api/v0/application");
      const auto body = slskd::parse_body(answer.body);
      // Settled means a successful, parsed answer whose server.isConnected has the expected truth
      // value; anything else polls again after 20 ms.
      if (answer.success() && body.parsed &&
          slskd::is_true(slskd::member(slskd::member(body.value, "server"), "isConnected")) ==
              connected) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the daemon never settled";
  };
}

}  // namespace

TEST(SlskdConnect, LocalDaemonWithExecutableReportsFivePhasesAndGetsNoSecretOnItsCommandLine) {
  SlskdFixture f;
  f.install_standin();
  f.configure();
  const auto config = built(f);
  slskd::SlskdState state;
  PhaseRecorder rec;

  auto r = state.connect(f.app, config, rec.reporter(), f.options());
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(rec.phases, (Phases{"checking_installation", "writing_config", "starting_service",
                                "connecting_to_network", "connected"}));
  EXPECT_EQ(rec.messages.back(), "Conectado à rede Soulseek.");
  ASSERT_TRUE(state.daemon_pid());
  const int pid = *state.daemon_pid();

  // Reads the daemon's command line from /proc to show neither secret appears there while the
  // username does.
  const auto args = orvale_test::process_arguments(pid);
  for (const auto& a : args) {
    EXPECT_EQ(a.find(config.password), std::string::npos) << a;
    EXPECT_EQ(a.find(config.api_key), std::string::npos) << a;
  }
  EXPECT_TRUE(contains(args, "--slsk-username") && contains(args, "ana_dj"));
  EXPECT_TRUE(contains(args, "--no-share-scan"));
  // No standard streams; its own folder as working folder.
  const std::string proc = "/proc/" + std::to_string(pid);
  // /proc/<pid>/fd/N links to what each standard stream is open on.
  for (const char* fd : {"/fd/0", "/fd/1", "/fd/2"}) {
    EXPECT_EQ(std::filesystem::read_symlink(proc + fd), "/dev/null") << fd;
  }
  EXPECT_EQ(std::filesystem::read_symlink(proc + "/cwd"), f.binary().parent_path());
  // The daemon learned both secrets: it logged in and it accepts our key.
  const auto launch =
      nlohmann::json::parse(orvale_test::read_text(f.app_dir() / "standin-launch.json"));
  EXPECT_EQ(launch["password_source"], "environment");
  EXPECT_EQ(launch["api_key_count"], 1);
  // Only the permission bits are compared: 0600 is read and write for the owner alone.
  struct stat st {};
  ASSERT_EQ(::stat((f.app_dir() / "slskd.yml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(std::filesystem::is_directory(f.config_dir() / "slskd" / "downloads"));
  EXPECT_TRUE(std::filesystem::is_directory(f.config_dir() / "slskd" / "incomplete"));
  EXPECT_TRUE(state.test_connection().ok());

  // stop must end the process and drop the session together.
  state.stop();
  EXPECT_TRUE(orvale_test::process_gone(pid));
  EXPECT_FALSE(state.has_session());
}

TEST(SlskdConnect, FreshFolderInstallsFromTheReleaseHostAndReportsSevenPhases) {
  SlskdFixture f;
  f.configure();
  orvale_release_host::ReleaseHost host(ORVALE_SLSKD_STANDIN);
  std::string error;
  ASSERT_TRUE(host.start(0, error)) << error;
  auto options = f.options();
  options.release = {host.base_url(), ""};
  slskd::SlskdState state;
  PhaseRecorder rec;

  auto r = state.connect(f.app, built(f), rec.reporter(), options);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(rec.phases,
            (Phases{"checking_installation", "downloading", "installing", "writing_config",
                    "starting_service", "connecting_to_network", "connected"}));
  state.stop();

  // Installed now: the next connect asks the release host for nothing.
  const int requests = host.requests();
  PhaseRecorder again;
  auto second = state.connect(f.app, built(f), again.reporter(), options);
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(again.phases.size(), 5u);
  EXPECT_EQ(host.requests(), requests);
  state.stop();
}

TEST(SlskdConnect, EachReadinessOutcomeHasItsMessageAndLeavesTheDaemonRunning) {
  // A failure is the state the daemon is in when the deadline passes: the
  // wait starts once the daemon has settled, and then a short deadline gives
  // it no time to change. A connect ends at the login, so its deadline is a
  // guard.
  struct Case {
    std::string scenario;
    std::string message;  // empty: connects
    bool connected;       // the network state the daemon settles in
  } cases[] = {
      {"wrong_password", "Credenciais do Soulseek inválidas. Confira o usuário e a senha.", true},
      {"network_down", "Falha de conexão com a rede Soulseek. Tente novamente em alguns instantes.",
       false},
      {"slow_start 800", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    SlskdFixture f;
    f.install_standin(c.scenario);
    f.configure();
    const auto config = built(f);
    slskd::SlskdState state;
    auto r = c.message.empty()
                 ? state.connect(f.app, config, nullptr, f.options())
                 : state.connect(f.app, config, hold_until_settled(f, config.api_key, c.connected),
                                 f.options(std::chrono::milliseconds(300)));
    if (c.message.empty()) {
      EXPECT_TRUE(r.ok()) << r.error().message;
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message, c.message);
      // A failed readiness wait leaves the daemon running, so the connection test reaches it and
      // reports it as not on the network.
      EXPECT_EQ(state.test_connection().error().message,
                "O slskd está rodando, mas não está conectado à rede Soulseek.");
    }
    ASSERT_TRUE(state.daemon_pid());
    EXPECT_FALSE(orvale_test::process_gone(*state.daemon_pid()));
    state.stop();
  }
}

TEST(SlskdConnect, PortInUseGivesThePortMessageAndStartsNothing) {
  SlskdFixture f;
  f.install_standin();
  f.configure();
  orvale_test::HttpDouble other;  // another program on the slskd port
  // Binding without listening already holds the port, which connect must notice before it launches
  // anything.
  ASSERT_TRUE(other.server().bind_to_port("127.0.0.1", f.port));
  slskd::SlskdState state;
  PhaseRecorder rec;

  auto r = state.connect(f.app, built(f), rec.reporter(), f.options());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message,
            "A porta " + std::to_string(f.port) +
                " já está em uso por outro programa. Feche o que estiver usando essa porta ou "
                "escolha outra em Configurações avançadas.");
  EXPECT_EQ(rec.phases, (Phases{"checking_installation", "writing_config"}));
  EXPECT_FALSE(state.has_session());
  EXPECT_FALSE(std::filesystem::exists(f.app_dir() / "standin-launch.json"));
}

TEST(SlskdConnect, ADaemonLeftByAnEndedRunIsStoppedAndNoOtherProgram) {
  // Forks a child that exits at once and reaps it, yielding the pid of a program that has ended.
  const auto pid_of_an_ended_program = [] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  };
  enum class OnPort { stale_daemon, live_daemon, other_program };
  for (const OnPort on_port : {OnPort::stale_daemon, OnPort::live_daemon, OnPort::other_program}) {
    SCOPED_TRACE(static_cast<int>(on_port));
    SlskdFixture f;
    f.install_standin();
    f.configure();
    const auto config = built(f);
    // These folders are made here because spawn_local is called directly below, without connect's
    // own setup.
    for (const auto& dir : {config.app_dir, config.downloads_dir, config.incomplete_dir})
      std::filesystem::create_directories(dir);
    ASSERT_TRUE(slskd::write_daemon_config(config).ok());
    const auto record = config.app_dir / slskd::kDaemonRecordFileName;

    // What holds the port, and the record an earlier run left.
    std::unique_ptr<orvale_app_lib::platform::ChildProcess> old;
    orvale_test::HttpDouble other;
    if (on_port == OnPort::other_program) {
      ASSERT_TRUE(other.server().bind_to_port("127.0.0.1", f.port));
      // This very test program, recorded as if it were the daemon.
      orvale_test::write_text(record, std::to_string(::getpid()) + " " +
                                          std::to_string(pid_of_an_ended_program()) + "\n");
    } else {
      auto started = slskd::spawn_local(f.binary(), config);
      ASSERT_TRUE(started.ok()) << started.error().message;
      old = std::move(*started);
      // A live daemon's program is still its parent; a stale one's is gone.
      const int owner = on_port == OnPort::live_daemon ? ::getpid() : pid_of_an_ended_program();
      orvale_test::write_text(record,
                              std::to_string(old->pid()) + " " + std::to_string(owner) + "\n");
      // Waits up to 60 s, 6000 polls of 10 ms, until the spawned daemon holds the port.
      for (int i = 0; i < 6000 && slskd::check_port_available("127.0.0.1", f.port).ok(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_FALSE(slskd::check_port_available("127.0.0.1", f.port).ok());
    }

    slskd::SlskdState state;
    auto r = state.connect(f.app, config, nullptr, f.options());
    // Only the stale daemon is stopped and replaced, with the record rewritten to the new pid and
    // this program's pid; a live daemon or another program keeps the port and connect fails with
    // the port message.
    if (on_port == OnPort::stale_daemon) {
      ASSERT_TRUE(r.ok()) << r.error().message;
      // Waiting on the old child shows that connect ended it.
      ASSERT_TRUE(old->wait().ok());
      const int now_running = *state.daemon_pid();
      EXPECT_NE(now_running, old->pid());
      EXPECT_EQ(orvale_test::read_text(record),
                std::to_string(now_running) + " " + std::to_string(::getpid()) + "\n");
      state.stop();
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message.rfind("A porta " + std::to_string(f.port) + " já está em uso", 0),
                0u)
          << r.error().message;
      if (old) {
        // The live daemon's owner is still running, so connect must leave it alone.
        EXPECT_TRUE(orvale_app_lib::platform::running_process(old->pid()).has_value());
      }
    }
  }
}

// Moving the settings to a remote host ends the local daemon and reports only the two network
// phases.
TEST(SlskdConnect, RemoteDaemonStartsNoProcessAndEndsTheLocalOne) {
  SlskdFixture f;
  f.install_standin();
  f.configure();
  slskd::SlskdState state;
  ASSERT_TRUE(state.connect(f.app, built(f), nullptr, f.options()).ok());
  const int local_pid = *state.daemon_pid();

  RemoteDaemon remote;
  serve_status(remote, 200, R"({"server":{"isConnected":true,"isLoggedIn":true}})");
  remote.start();
  auto config = built(f);
  config.host = RemoteDaemon::kHost;
  config.port = remote.port();
  PhaseRecorder rec;

  auto r = state.connect(f.app, config, rec.reporter(), f.options());
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(rec.phases, (Phases{"connecting_to_network", "connected"}));
  // No local process is kept for a remote host, yet the session remains for later requests.
  EXPECT_FALSE(state.daemon_pid());
  EXPECT_TRUE(state.has_session());
  EXPECT_TRUE(orvale_test::process_gone(local_pid));
}

TEST(SlskdConnect, RemoteReadinessFailuresKeepTheSession) {
  const std::string unreachable =
      "Não foi possível acessar a API do slskd. Confira o host e a porta em Configurações "
      "avançadas.";
  const std::string network =
      "Falha de conexão com a rede Soulseek. Tente novamente em alguns instantes.";
  struct Case {
    int status;  // 0: nothing listens
    std::string body;
    std::string message;
  } cases[] = {
      {0, "", unreachable},
      {200, R"({"server":{"isConnected":true,"isLoggedIn":false}})",
       "Credenciais do Soulseek inválidas. Confira o usuário e a senha."},
      {200, R"({"server":{"isConnected":"true","isLoggedIn":"true"}})", network},
  };
  // The string "true" is not a boolean, so the third daemon counts as not connected and gets the
  // network message, while connected but not logged in means wrong credentials.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    SlskdFixture f;
    f.configure();
    RemoteDaemon remote;
    serve_status(remote, c.status, c.body);
    auto config = built(f);
    config.host = RemoteDaemon::kHost;
    // For the unreachable case a free port nobody listens on is used and the server is never
    // started.
    config.port = c.status == 0 ? orvale_test::free_loopback_port() : remote.start();
    slskd::SlskdState state;
    auto r = state.connect(f.app, config, nullptr, f.options(std::chrono::milliseconds(300)));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.message);
    // A failed remote connect still keeps the session, and no local process is started.
    EXPECT_TRUE(state.has_session());
    EXPECT_FALSE(state.daemon_pid());
  }
}

TEST(SlskdConnect, AnAnswerThatIsNotTheDaemonsStateIsNamedAsTheConnectionTestNamesIt) {
  using namespace std::chrono_literals;
  const std::string access = "Não foi possível acessar a API do slskd: ";
  const std::string refused_key = "A API do slskd respondeu com erro (401 Unauthorized).";
  orvale_test::SlskdStandin standin;
  struct Case {
    const char* what;
    std::function<void(httplib::Server&)> serve;  // none: the slskd stand-in
    std::string message;                          // the whole text, or with `prefix` its start
    bool prefix = false;
  } cases[] = {
      {"a refused key",
       [](httplib::Server& s) {
         s.Get("/api/v0/application",
               [](const httplib::Request&, httplib::Response& res) { res.status = 401; });
       },
       refused_key},
      {"the stand-in refusing a wrong key", nullptr, refused_key},
      {"a web page",
       [](httplib::Server& s) {
         s.Get("/api/v0/application", [](const httplib::Request&, httplib::Response& res) {
           res.set_content("<!DOCTYPE html><html><body>Entrar</body></html>", "text/html");
         });
       },
       "Resposta inesperada do slskd: [json.exception.parse_error.101]", true},
      {"an answer past its bound",
       [](httplib::Server& s) {
         s.Get("/api/v0/application", [](const httplib::Request&, httplib::Response& res) {
           // 4096 padding bytes push the body far past the 1024-byte bound set below.
           res.set_content(R"({"server":{},"pad":")" + std::string(4096, 'x') + R"("})",
                           "application/json");
         });
       },
       access + "a resposta passou do limite de 1 KiB"},
      {"an answer that trickles past its time",
       [](httplib::Server& s) {
         s.Get("/api/v0/application", [](const httplib::Request&, httplib::Response& res) {
           res.set_chunked_content_provider("application/json",
                                            [](std::size_t, httplib::DataSink& sink) {
                                              // One byte at a time, until the client gives up (or a
                                              // guard's worth).
                                              for (int i = 0; i < 100; ++i) {
                                                // write returns false once the client has closed the
                                                // connection, which ends the trickle early.
                                                if (!sink.write("{", 1)) return false;
                                                std::this_thread::sleep_for(100ms);
                                              }
                                              sink.done();
                                              return true;
                                            });
         });
       },
       access + "Operation timed out", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RemoteDaemon remote;
    slskd::Connection connection = standin.local_connection();
    if (c.serve) {
      c.serve(remote.server());
      connection = slskd::make_connection(RemoteDaemon::kHost, remote.start(), "");
    } else {
      connection.api_key = "not-the-daemons-key";
    }
    // The 1 KiB bound and 300 ms timeout apply to both the readiness wait and the connection test,
    // so each case fails the same way in both.
    connection.max_answer_bytes = 1024;
    connection.request_timeout = 300ms;
    // One attempt: the deadline has passed once it is made.
    auto ready = slskd::wait_until_ready(connection, nullptr, {0ms, 0ms});
    slskd::SlskdState state;
    // The session has a connection but no process, as for a remote daemon.
    state.replace({nullptr, connection});
    auto tested = state.test_connection();
    ASSERT_FALSE(ready.ok());
    ASSERT_FALSE(tested.ok());
    // The readiness wait and the connection test must word each failure identically.
    for (const auto& message : {ready.error().message, tested.error().message}) {
      if (c.prefix) {
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
      } else {
        EXPECT_EQ(message, c.message);
      }
    }
  }
}

TEST(SlskdConnect, OnlyTheExactLocalNamesMeanALocalDaemon) {
  // Only these two spellings count; case, spaces, IPv6 loopback and other loopback addresses all
  // mean a remote host.
  for (const char* host : {"127.0.0.1", "localhost"}) EXPECT_TRUE(slskd::is_local_host(host));
  for (const char* host :
       {"LOCALHOST", "localhost ", " 127.0.0.1", "::1", "127.0.0.2", "10.0.0.5"}) {
    EXPECT_FALSE(slskd::is_local_host(host)) << host;
  }
}

TEST(SlskdConnect, SharingGoesOnTheCommandLineOnlyWithAPathThatIsNotBlank) {
  struct Case {
    bool enabled;
    std::optional<std::string> path;
    std::vector<std::string> tail;
  } cases[] = {
      {true, "/home/ana/Música", {"--shared", "/home/ana/Música"}},
      {true, "   ", {"--no-share-scan"}},
      {true, std::nullopt, {"--no-share-scan"}},
      {false, "/home/ana/Música", {"--no-share-scan"}},
  };
  for (const auto& c : cases) {
    slskd::SlskdConnectConfig config;
    config.host = "localhost";
    config.port = 5030;
    config.username = " ana dj ";
    config.share_enabled = c.enabled;
    config.share_path = c.path;
    config.app_dir = "/cfg/slskd/data";
    // The sharing arguments come last, so the tail compared below is exactly them.
    const auto args = slskd::daemon_arguments(config);
    // Guards the iterator arithmetic below against a list shorter than the expected tail.
    ASSERT_GE(args.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(args.end() - static_cast<long>(c.tail.size()), args.end()),
              c.tail);
    // The username is passed as given, spaces kept.
    EXPECT_TRUE(contains(args, " ana dj "));  // unchanged, spaces included
    EXPECT_TRUE(contains(args, "/cfg/slskd/data/slskd.yml"));
  }
}

TEST(SlskdConnect, EnsureConnectedBuildsTheSettingsAndLeavesAStoredSessionAlone) {
  SlskdFixture f;
  f.configure();
  slskd::SlskdState state;
  // The stored session points at a free port where nothing listens, so success below shows
  // ensure_connected neither reaches nor replaces it.
  state.replace(
      {nullptr, slskd::make_connection("127.0.0.1", orvale_test::free_loopback_port(), "")});
  EXPECT_TRUE(state.ensure_connected(f.app, f.options()).ok());
  EXPECT_TRUE(state.has_session());
  EXPECT_FALSE(state.daemon_pid());

  // Once the password is deleted the call fails, so the settings are built, secrets included, even
  // while a session is stored.
  ASSERT_TRUE(orvale_app_lib::secrets::delete_(f.secrets.keys.password).ok());
  EXPECT_EQ(state.ensure_connected(f.app, f.options()).error().message,
            "Configure a senha do Soulseek antes de continuar.");
}
