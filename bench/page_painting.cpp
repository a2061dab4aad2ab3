// What the window's painting costs under each of WebKit's hardware-
// acceleration policies: a list of 3,000 rows that scrolls, first as it is
// (the painting alone), then drawn afresh every 0.5 s, as "Preview" clicked
// again and again does. For each policy and phase it prints the frames drawn
// per second and the CPU time per frame of the program and of its web
// process, over `seconds` each (default 20), `rounds` times
// (default 3) taking turns, as the machine's other work makes single runs
// differ.
// Run under tools/with-session.sh --x11 build/bench_page_painting [seconds] [rounds]
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr const char* kPage = R"html(<!doctype html><meta charset="utf-8">
<style>body{font:14px sans-serif;margin:0}li{padding:4px 8px;border-bottom:1px solid #ddd}
li:nth-child(odd){background:#f4f6fa}.tag{border-radius:8px;background:#dde;padding:0 6px}</style>
<ul id="list"></ul><script>
const list = document.getElementById("list");
let round = 0, frames = 0;
function redraw() {
  round++;
  const rows = [];
  for (let i = 0; i < 3000; i++)
    rows.push(`<li><b>Gênero ${i % 10}</b> / Coletânea ${i} — faixa ${round}.${i}.mp3 <span class="tag">nova</span></li>`);
  list.innerHTML = rows.join("");
}
redraw();
let timer = 0;
function frame() {
  frames++;
  window.scrollBy(0, 40);
  if (window.scrollY + innerHeight >= document.body.scrollHeight) window.scrollTo(0, 0);
  requestAnimationFrame(frame);
}
let started = false;
window.benchStart = (redrawing) => {
  frames = 0;
  if (redrawing) timer = setInterval(redraw, 500);
  if (!started) requestAnimationFrame(frame);
  started = true;
};
window.benchFrames = () => frames;
</script>)html";

// User and system time of `pid`, in milliseconds.
double cpu_ms(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoull(f);
    if (i == 15) stime = std::stoull(f);
  }
  return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The web process this program started; 0 while there is none.
pid_t web_process() {
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink(e.path() / "exe", ec);
    if (ec || exe.filename() != "WebKitWebProcess") continue;
    std::ifstream status(e.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("PPid:", 0) == 0 && std::stoi(line.substr(5)) == getpid())
        return std::stoi(name);
  }
  return 0;
}

struct Run {
  WebKitWebView* view;
  int seconds;
  const char* policy;
  bool redrawing = false;
  pid_t web = 0;
  double self_start = 0, web_start = 0;
};

void evaluate(Run* run, const char* script, GAsyncReadyCallback done) {
  webkit_web_view_evaluate_javascript(run->view, script, -1, nullptr, nullptr, nullptr, done, run);
}

void on_started(GObject*, GAsyncResult*, gpointer data);

void on_frames(GObject* view, GAsyncResult* result, gpointer data) {
  auto* run = static_cast<Run*>(data);
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  const double frames = value ? jsc_value_to_double(value) : 0;
  if (value) g_object_unref(value);
  const double self = cpu_ms(getpid()) - run->self_start;
  const double web = cpu_ms(run->web) - run->web_start;
  std::printf(
      "%-7s %-9s %6.1f frames/s  program %5.2f ms/frame  web process %5.2f ms/frame  "
      "(CPU %.0f%% + %.0f%% of a core)\n",
      run->policy, run->redrawing ? "redrawn" : "scrolled", frames / run->seconds, self / frames,
      web / frames, self / (10.0 * run->seconds), web / (10.0 * run->seconds));
  std::fflush(stdout);
  if (run->redrawing) return gtk_main_quit();
  run->redrawing = true;
  evaluate(run, "benchStart(true)", on_started);
}

void on_started(GObject*, GAsyncResult*, gpointer data) {
  auto* run = static_cast<Run*>(data);
  run->web = web_process();
  run->self_start = cpu_ms(getpid());
  run->web_start = cpu_ms(run->web);
  g_timeout_add_seconds(
      run->seconds,
      [](gpointer data) -> gboolean {
        evaluate(static_cast<Run*>(data), "benchFrames()", on_frames);
        return G_SOURCE_REMOVE;
      },
      run);
}

int measure(const char* policy, int seconds) {
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 700);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  webkit_settings_set_hardware_acceleration_policy(
      webkit_web_view_get_settings(view), std::strcmp(policy, "never") == 0
                                              ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                              : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  Run run{view, seconds, policy};
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer data) {
                     // A second for the first layout to settle before the clock starts.
                     if (e == WEBKIT_LOAD_FINISHED)
                       g_timeout_add_seconds(
                           1,
                           [](gpointer data) -> gboolean {
                             evaluate(static_cast<Run*>(data), "benchStart(false)", on_started);
                             return G_SOURCE_REMOVE;
                           },
                           data);
                   }),
                   &run);
  webkit_web_view_load_html(view, kPage, "about:blank");
  gtk_main();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--policy") == 0)
    return measure(argv[2], std::atoi(argv[3]));
  const std::string seconds = argc > 1 ? argv[1] : "20";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  // Each policy in a process of its own: the policy holds for the process's
  // first view and its web process.
  for (int round = 0; round < rounds; ++round) {
    for (const char* policy : {"always", "never"}) {
      if (pid_t child = fork(); child == 0) {
        execl("/proc/self/exe", argv[0], "--policy", policy, seconds.c_str(), nullptr);
        _exit(127);
      } else {
        int status = 0;
        waitpid(child, &status, 0);
      }
    }
  }
  return 0;
}
