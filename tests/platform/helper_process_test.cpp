/*
 * Tests HelperCommand, which runs a program either as a HelperStream of events or to completion
 * with output(). A stream yields one event per line of stdout and stderr, a stopped event naming
 * the limit when one was crossed, then a terminated event whose exit code is absent when a signal
 * ended the program. The cases cover line splitting, argument passing, a closed standard input and
 * missing programs. They also check that a dropped stream keeps draining, and that silence, run
 * time, a reader's stop and line or total output bounds end the program and the children it
 * started. companion_command is checked for building the path of a program beside the executable.
 */
#include "platform/helper_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/process_info.h"
#include "support/test_support.h"

namespace pf = orvale_app_lib::platform;
using Kind = pf::HelperEvent::Kind;

namespace {

// The "sh" argument fills $0, so the given arguments become $1, $2 and so on in the script.
pf::HelperCommand shell_script(const std::string& script, std::vector<std::string> args = {}) {
  pf::HelperCommand c("/bin/sh");
  c.arg("-c").arg(script).arg("sh").args(args);
  return c;
}

// next() returns empty once the stream has ended, so this collects every event, terminated
// included.
std::vector<pf::HelperEvent> drain(pf::HelperStream& stream) {
  std::vector<pf::HelperEvent> events;
  while (auto e = stream.next()) events.push_back(std::move(*e));
  return events;
}

std::vector<std::string> lines_of(const std::vector<pf::HelperEvent>& events, Kind kind) {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.kind == kind) out.push_back(e.data);
  return out;
}

// A bare \r ends "three", "\n\n" yields an empty line, and the unterminated "last" still counts as
// a line. The exit status 3 comes after all of them.
TEST(HelperProcess, StreamsEachLineOfBothOutputsThenTheExitStatus) {
  auto stream =
      shell_script(
          "printf 'one\\ntwo\\r\\nthree\\rfour\\n\\nlast'; printf 'err 1\\nerr\\377 2\\n' >&2;"
          " exit 3")
          .spawn();
  ASSERT_TRUE(stream.ok()) << stream.error().message;
  const auto events = drain(**stream);
  EXPECT_EQ(lines_of(events, Kind::stdout_line),
            (std::vector<std::string>{"one", "two", "three", "four", "", "last"}));
  // Bytes as written, undecoded.
  EXPECT_EQ(lines_of(events, Kind::stderr_line), (std::vector<std::string>{"err 1", "err\xff 2"}));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, Kind::terminated);
  EXPECT_EQ(events.back().exit_code, 3);
  EXPECT_FALSE((*stream)->next().has_value());
}

TEST(HelperProcess, PassesEachArgumentAsItIsAndClosesStandardInput) {
  // `cat` would wait for ever on an open standard input.
  auto out = shell_script("cat; printf '[%s]\\n' \"$@\"", {"a b", "", "'\"$HOME", "--x"}).output();
  ASSERT_TRUE(out.ok()) << out.error().message;
  EXPECT_EQ(out->stdout_bytes, "[a b]\n[]\n['\"$HOME]\n[--x]\n");
  EXPECT_EQ(out->exit_code, 0);
}

TEST(HelperProcess, RunToCompletionEndsEveryLineWithALineFeed) {
  // output() gives each line a \n ending: \r\n becomes \n, and the unterminated "b" and "e" gain
  // one.
  auto out = shell_script("printf 'a\\r\\nb'; printf 'e' >&2").output();
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->stdout_bytes, "a\nb\n");
  EXPECT_EQ(out->stderr_bytes, "e\n");
}

TEST(HelperProcess, AProcessEndedByASignalHasNoExitStatus) {
  // The shell kills itself, so it never exits on its own.
  auto out = shell_script("kill -9 $$").output();
  ASSERT_TRUE(out.ok());
  EXPECT_FALSE(out->exit_code.has_value());
}

TEST(HelperProcess, AMissingProgramCannotStart) {
  orvale_test::TempDir dir;
  // The temporary directory is empty, so the program does not exist and the error text must carry
  // the not-found cause.
  auto started = pf::HelperCommand(dir / "yt-dlp").spawn();
  ASSERT_FALSE(started.ok());
  EXPECT_NE(started.error().message.find("O arquivo ou a pasta não existe"), std::string::npos)
      << started.error().message;
  EXPECT_FALSE(pf::HelperCommand(dir / "yt-dlp").output().ok());
}

TEST(HelperProcess, ADroppedStreamLetsTheProgramRunToItsEnd) {
  // fold turns 4000000 x's into 40000 lines. The marker file appears only after all of them were
  // written, so it proves the output kept being read once the stream was gone.
  orvale_test::TempDir dir;
  // Far more output than a pipe holds: it only ends if someone keeps reading.
  auto stream = shell_script("head -c 4000000 /dev/zero | tr '\\0' 'x' | fold -w 100; touch \"$1\"",
                             {(dir / "ended").string()})
                    .spawn();
  ASSERT_TRUE(stream.ok());
  ASSERT_TRUE((*stream)->next().has_value());
  // The stream is released after reading a single event.
  stream->reset();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!std::filesystem::exists(dir / "ended") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(std::filesystem::exists(dir / "ended"));
}

TEST(HelperProcess, ASilentProgramIsEndedWithWhatItStarted) {
  // The program starts a child of its own and then waits on it, printing
  // nothing: with its outputs left open (the child holds them too), or
  // closed, when no output will ever end to say it has gone.
  for (const std::string script :
       {"sleep 600 & echo $! > \"$1\"; echo started; wait",
        "sleep 600 >/dev/null 2>&1 & echo $! > \"$1\"; echo started; exec >&- 2>&-; wait"}) {
    SCOPED_TRACE(script);
    orvale_test::TempDir dir;
    const auto pid_file = dir / "sleeper";
    // The lone two-second limit is the one these cases expect to be reported as silence.
    auto stream =
        shell_script(script, {pid_file.string()}).limits({std::chrono::seconds(2)}).spawn();
    ASSERT_TRUE(stream.ok()) << stream.error().message;
    const auto events = drain(**stream);
    EXPECT_EQ(lines_of(events, Kind::stdout_line), (std::vector<std::string>{"started"}));
    // The events must be exactly the "started" line, the stopped event, then terminated.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].kind, Kind::stopped);
    EXPECT_EQ(events[1].crossed, pf::HelperLimit::silence);
    EXPECT_EQ(events[2].kind, Kind::terminated);
    EXPECT_FALSE(events[2].exit_code.has_value());  // killed
    const int sleeper = std::stoi(orvale_test::read_text(pid_file));
    // Killed with its group; only the reaping by the system may still be due.
    for (int i = 0; i < 3000 && pf::running_process(sleeper); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(pf::running_process(sleeper).has_value());
  }
}

TEST(HelperProcess, ABusyProgramIsEndedPastItsWholeTimeOrWhenItsReaderAsks) {
  using namespace std::chrono_literals;
  // For run_time the program gets 300 ms. For asked, the reader calls stop() on the first stdout
  // line it sees.
  for (const auto crossed : {pf::HelperLimit::run_time, pf::HelperLimit::asked}) {
    SCOPED_TRACE(static_cast<int>(crossed));
    orvale_test::TempDir dir;
    const auto pid_file = dir / "sleeper";
    pf::HelperLimits limits;
    if (crossed == pf::HelperLimit::run_time) limits.run_time = 300ms;
    // Never silent: it writes on and on, and a child of its own waits.
    auto stream = shell_script("sleep 600 & echo $! > \"$1\"; while :; do echo busy; done",
                               {pid_file.string()})
                      .limits(limits)
                      .spawn();
    ASSERT_TRUE(stream.ok()) << stream.error().message;
    std::optional<pf::HelperEvent> stopped;
    bool wrote = false;
    while (auto e = (*stream)->next()) {
      if (e->kind == Kind::stdout_line && crossed == pf::HelperLimit::asked) (*stream)->stop();
      if (e->kind == Kind::stdout_line) wrote = true;
      if (e->kind == Kind::stopped) stopped = e;
    }
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(stopped->crossed, crossed);
    // Ended before it wrote a line, it had started nothing yet either.
    if (!wrote) continue;
    const int sleeper = std::stoi(orvale_test::read_text(pid_file));
    for (int i = 0; i < 3000 && pf::running_process(sleeper); ++i)
      std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(pf::running_process(sleeper).has_value());
  }
}

TEST(HelperProcess, OutputPastItsBoundsEndsTheProgram) {
  // The cases show that the second field bounds a single line and the third bounds all output
  // kept.
  struct Case {
    const char* script;
    pf::HelperLimits limits;
    std::optional<pf::HelperLimit> crossed;
  } cases[] = {
      // A line of exactly the bound is whole; one byte more is not.
      {"head -c 1000 /dev/zero | tr '\\0' x; echo", {std::chrono::minutes(1), 1000}, std::nullopt},
      {"head -c 1001 /dev/zero | tr '\\0' x; sleep 600",
       {std::chrono::minutes(1), 1000},
       pf::HelperLimit::line},
      {"head -c 1001 /dev/zero | tr '\\0' x >&2; sleep 600",
       {std::chrono::minutes(1), 1000},
       pf::HelperLimit::line},
      // Short lines without end.
      {"yes", {std::chrono::minutes(1), 1000, 100000}, pf::HelperLimit::output},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto out = shell_script(c.script).limits(c.limits).output();
    ASSERT_TRUE(out.ok()) << out.error().message;
    EXPECT_EQ(out->crossed, c.crossed);
    // Whatever limit ended the program, the output kept never exceeds the total bound.
    EXPECT_LE(out->stdout_bytes.size() + out->stderr_bytes.size(), 100000u);
    // An exit code is present only when no limit had to end the program.
    EXPECT_EQ(out->exit_code.has_value(), !c.crossed.has_value());
  }
}

// The program path is the executable's directory joined with the name. An empty directory makes
// companion_command fail instead of giving a relative path.
TEST(CompanionCommand, IsTheNamedProgramBesideTheExecutable) {
  orvale_test::FakeAppHandle app;
  app.executable_dir_ = "/opt/orvale";
  auto c = pf::companion_command(app, "yt-dlp");
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->program(), "/opt/orvale/yt-dlp");
  app.executable_dir_.clear();
  EXPECT_FALSE(pf::companion_command(app, "yt-dlp").ok());
}

}  // namespace
