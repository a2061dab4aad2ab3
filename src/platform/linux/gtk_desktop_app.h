#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/desktop_shell.h"
#include "platform/linux/uri_schemes.h"
#include "shell/event_hub.h"
#include "shell/event_pacer.h"
#include "shell/grant.h"

namespace orvale_app_lib::platform {

struct EnabledServices {
  bool url_opener = false;
  bool dialog = false;
  bool helper_runner = false;
};

// Answers one message: with the result's compact JSON text, or for the
// shell's own services with the result itself.
using TextReply = std::function<void(Result<std::string>)>;
using Reply = std::function<void(Result<nlohmann::ordered_json>)>;

class GtkDesktopApp final : public DesktopApp {
 public:
  // Progress reaches the page at most once per `event_interval`.
  GtkDesktopApp(context::AppContext context, EnabledServices services, CommandHandler handler,
                bool automation,
                std::chrono::milliseconds event_interval = std::chrono::milliseconds(30));
  ~GtkDesktopApp() override;

  // AppHandle
  void emit(const std::string& event, const nlohmann::ordered_json& payload) const override;
  Result<std::filesystem::path> app_config_dir() const override;
  void pick_folder(const std::string& title, const std::optional<std::string>& start,
                   shell::FolderPicked done) const override;
  Result<void> open_url(const std::string& url) const override;
  std::filesystem::path executable_dir() const override;
  std::string package_version() const override { return context_.package.version; }

  int run(RunEventHandler on_run_event) override;

  // The bridge: one message from the page, answered once through `reply`.
  void handle_message(const char* json_text, TextReply reply);
  // The same for a message from the page at `page_uri` (null: no page).
  void handle_message_from(const char* page_uri, const char* json_text, TextReply reply);
  // Delivers every event waiting, in order; on the main thread.
  void flush_events() const;
  // The number the next message's answer is delivered with.
  std::uint64_t number_answer() { return ++answers_numbered_; }
  // The window dialogs hold; null once it is gone. On the main thread.
  GtkWindow* dialog_parent() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
  // Hands the page the answer numbered `id`, after the events emitted
  // before it; on the main thread. Nothing once the window is gone.
  void deliver_answer(std::uint64_t id, std::string json) const;

 private:
  // A new page took the view's place, or the view's web process ended: the
  // answers numbered so far had a page that is gone, and are dropped.
  void page_changed() { first_answer_of_page_ = answers_numbered_ + 1; }
  void create_window();
  bool hand_over_to_running();
  void load_start_page();
  // The page stopped and its reloads ran out: the window says so, and the
  // user tries again or closes it.
  void show_page_stopped();
  void try_page_again();
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer data);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  void handle_service_command(const shell::Caller& caller, const std::string& cmd,
                              const nlohmann::ordered_json& args, Reply reply);

  context::AppContext context_;
  EnabledServices services_;
  CommandHandler handler_;
  bool automation_;
  RunEventHandler on_run_event_;
  std::chrono::milliseconds event_interval_;
  mutable shell::EventHub hub_;
  mutable shell::EventPacer pacer_;
  WebKitWebContext* web_context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  PageFiles page_files_{&context_.assets};
  std::uint64_t answers_numbered_ = 0;
  std::uint64_t first_answer_of_page_ = 1;
  // Page loads started again after the web process ended, since the last
  // load that finished; a page that cannot load is not tried for ever.
  int reloads_unfinished_ = 0;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  GtkApplication* application_ = nullptr;
  // Holds the view, and the message shown in its place once it stopped.
  GtkWidget* stack_ = nullptr;
  GtkWidget* stopped_page_ = nullptr;
};

// Native dialogs, modal and transient for the app's window, one at a time;
// each answers through its callback on the main thread. While one is open a
// folder dialog answers a cancel and a confirmation a no at once, and a
// message waits its turn; with the window gone each answers the same way.
void show_folder_dialog(const GtkDesktopApp* app, const std::string& title,
                        const std::optional<std::string>& start, shell::FolderPicked done);
// The folder a folder dialog opens on: `wanted` when it names a folder, else
// `home`. GTK's own default, "Recent", has no folder to choose or type into.
std::filesystem::path dialog_start_folder(const std::optional<std::string>& wanted,
                                          const std::filesystem::path& home);
void show_message_dialog(const GtkDesktopApp* app, const std::string& title,
                         const std::string& message);
void show_confirm_dialog(const GtkDesktopApp* app, const std::string& title,
                         const std::string& message, std::function<void(bool)> done);
// Closes the dialog on screen, which answers as cancelled, and drops the
// messages waiting; on the main thread.
void close_dialogs();
Result<void> open_in_default_browser(const std::string& url);
// Runs the companion program `name` beside the executable to completion.
void execute_companion(const shell::AppHandle& app, const std::string& name,
                       const std::vector<std::string>& args, Reply reply);

}  // namespace orvale_app_lib::platform
