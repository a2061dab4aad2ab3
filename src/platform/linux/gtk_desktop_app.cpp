#include "platform/linux/gtk_desktop_app.h"

#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "json/json_write.h"
#include "platform/linux/answer_argument.h"
#include "platform/linux/answer_receiver.h"
#include "platform/linux/main_thread.h"
#include "platform/linux/page_guard.h"
#include "platform/linux/stopped_page.h"
#include "platform/linux/uri_schemes.h"
#include "platform/linux/web_view_rendering.h"
#include "shell/answer_script.h"
#include "shell/bridge_message.h"
#include "shell/command_not_found.h"
#include "shell/grant.h"

namespace orvale_app_lib::platform {

// ---- builder --------------------------------------------------------------

struct DesktopShellBuilder::Impl {
  bool automation = false;
  EnabledServices services;
  CommandHandler handler;
  shell::StateRegistry staged;
  std::vector<std::function<void(shell::StateRegistry&)>> moves;
};

DesktopShellBuilder::DesktopShellBuilder(int argc, char** argv) : impl_(std::make_unique<Impl>()) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) impl_->automation = true;
  }
  gtk_init(&argc, &argv);
}

DesktopShellBuilder::~DesktopShellBuilder() = default;

DesktopShellBuilder& DesktopShellBuilder::plugin_url_opener() {
  impl_->services.url_opener = true;
  return *this;
}
DesktopShellBuilder& DesktopShellBuilder::plugin_dialog() {
  impl_->services.dialog = true;
  return *this;
}
DesktopShellBuilder& DesktopShellBuilder::plugin_helper_runner() {
  impl_->services.helper_runner = true;
  return *this;
}
DesktopShellBuilder& DesktopShellBuilder::invoke_handler(CommandHandler handler) {
  impl_->handler = std::move(handler);
  return *this;
}
shell::StateRegistry& DesktopShellBuilder::states() { return impl_->staged; }

Result<std::unique_ptr<DesktopApp>> DesktopShellBuilder::build(context::AppContext ctx) {
  if (!impl_->handler) return AppError("no command handler installed");
  if (!ctx.assets.find("/index.html")) return AppError("the asset table has no /index.html");
  auto app = std::make_unique<GtkDesktopApp>(std::move(ctx), impl_->services,
                                             std::move(impl_->handler), impl_->automation);
  app->states().adopt(impl_->staged);
  return std::unique_ptr<DesktopApp>(std::move(app));
}

// ---- application ----------------------------------------------------------

namespace {

// The message's reply is only the number of its answer, given at once while
// WebKit still holds the context it made the message in; the answer follows
// by script, as events do. A text handed to WebKit's reply later crossed
// between its script contexts and left freed memory in one of them.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* app = static_cast<GtkDesktopApp*>(data);
  gchar* text = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
  const std::uint64_t id = app->number_answer();
  JSCValue* number = jsc_value_new_number(jsc_value_get_context(value), static_cast<double>(id));
  webkit_script_message_reply_return_value(reply, number);
  g_object_unref(number);
  app->handle_message(text, [app, id](Result<std::string> result) {
    // Answers from task threads are marshalled to the main loop; the text
    // moves along, a large answer is never copied on the way.
    run_on_main([app, id, json = shell::bridge_reply(std::move(result))]() mutable {
      app->deliver_answer(id, std::move(json));
    });
  });
  g_free(text);
  return TRUE;
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<WebKitWebView*>(data);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

}  // namespace

GtkDesktopApp::GtkDesktopApp(context::AppContext ctx, EnabledServices services,
                             CommandHandler handler, bool automation,
                             std::chrono::milliseconds event_interval)
    : context_(std::move(ctx)),
      services_(services),
      handler_(std::move(handler)),
      automation_(automation),
      event_interval_(event_interval) {}

GtkDesktopApp::~GtkDesktopApp() {
  if (application_) g_object_unref(application_);
}

// One program per user session, as GTK applications are: a second start
// brings the first one's window forward and ends, so that two windows never
// sync and edit one library in between each other. A program under
// automation belongs to its driver and stands alone.
bool GtkDesktopApp::hand_over_to_running() {
  if (automation_ || !g_application_id_is_valid(context_.identifier.c_str())) return false;
  application_ = gtk_application_new(context_.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  // Without a session bus GLib registers the program alone; a refused name
  // leaves it alone as well rather than without a window.
  if (!g_application_register(G_APPLICATION(application_), nullptr, &error)) {
    g_clear_error(&error);
    return false;
  }
  if (!g_application_get_is_remote(G_APPLICATION(application_))) {
    g_signal_connect(application_, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                       auto* app = static_cast<GtkDesktopApp*>(data);
                       if (app->window_) gtk_window_present(GTK_WINDOW(app->window_));
                     }),
                     this);
    return false;
  }
  g_application_activate(G_APPLICATION(application_));
  // The call is sent from a queue: it must leave before the process does.
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application_)))
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  return true;
}

void GtkDesktopApp::create_window() {
  // Looked at before WebKit sets up GL of its own, which the look must not touch.
  apply_page_rendering(page_rendering_for(gl_renderer()));
  // WebKit's media player only loads schemes it is told of; its web processes
  // inherit this before they start.
  g_setenv("WEBKIT_GST_ALLOWED_URI_PROTOCOLS",
           (std::string("http,https,file,blob,") + kResourceScheme).c_str(), TRUE);
  web_context_ = webkit_web_context_new();
  register_asset_scheme(web_context_, &page_files_);
  register_resource_scheme(web_context_);
  // The web processes' own extension, beside the executable, gives their
  // media player a source that streams the resource scheme's files by ranges.
  if (const auto dir = executable_dir(); !dir.empty())
    webkit_web_context_set_web_extensions_directory(web_context_, (dir / "web-extensions").c_str());
  if (automation_) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
  }

  content_ = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "orvale",
                                                                         nullptr);
  g_signal_connect(content_, "script-message-with-reply-received::orvale",
                   G_CALLBACK(on_script_message), this);
  install_answer_receiver(content_);

  // The page's own previews start on a click whose play() comes after a read.
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                       "user-content-manager", content_,
                                       "is-controlled-by-automation", automation_ ? TRUE : FALSE,
                                       "website-policies", policies, nullptr));
  g_object_unref(policies);
  guard_view(view_);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  // Replies and paced events that come once the window is gone are dropped.
  g_signal_connect(view_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<GtkDesktopApp*>(data)->view_ = nullptr;
                   }),
                   this);
  if (automation_)
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), view_);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_zoom_text_only(settings, FALSE);
  webkit_settings_set_enable_media(settings, TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window_, context_.window.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window_), context_.window.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), context_.window.width, context_.window.height);
  gtk_window_set_resizable(GTK_WINDOW(window_), context_.window.resizable);
  if (context_.window_icon_rgba.size() == 32 * 32 * 4) {
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.window_icon_rgba.data(), GDK_COLORSPACE_RGB,
                                               TRUE, 8, 32, 32, 32 * 4, nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(window_), icon);
    g_object_unref(icon);
  }
  stack_ = gtk_stack_new();
  gtk_stack_add_named(GTK_STACK(stack_), GTK_WIDGET(view_), "page");
  stopped_page_ = stopped_page_new([this] { try_page_again(); },
                                   [this] {
                                     if (window_) gtk_window_close(GTK_WINDOW(window_));
                                   });
  gtk_stack_add_named(GTK_STACK(stack_), stopped_page_, "stopped");
  gtk_container_add(GTK_CONTAINER(window_), stack_);
  // window.close() and an ending automation session close the window as a
  // user would, so the close request runs its handling too.
  // A dialog open would hold the close back, as it holds every other input.
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer window) {
                     close_dialogs();
                     gtk_window_close(GTK_WINDOW(window));
                   }),
                   window_);

  g_signal_connect(window_, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* app = static_cast<GtkDesktopApp*>(data);
                     if (app->on_run_event_)
                       app->on_run_event_(*app, RunEvent::window_close_requested);
                     return FALSE;  // the close goes ahead
                   }),
                   this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* app = static_cast<GtkDesktopApp*>(data);
                     app->window_ = nullptr;
                     app->stack_ = nullptr;
                     app->stopped_page_ = nullptr;
                     gtk_main_quit();
                   }),
                   this);

  load_start_page();
  gtk_widget_show_all(window_);
}

void GtkDesktopApp::load_start_page() {
  std::string start = std::string(kPageOrigin) + context_.window.start_page;
  webkit_web_view_load_uri(view_, start.c_str());
}

// The page keeps nothing between runs, so a page whose process ended (a crash
// in the painting, memory) is loaded afresh. What its calls still waited for
// can reach no page: their dialogs close, their answers are dropped.
void GtkDesktopApp::on_web_process_terminated(WebKitWebView*,
                                              WebKitWebProcessTerminationReason reason,
                                              gpointer data) {
  constexpr int kReloadsUnfinished = 3;
  auto* app = static_cast<GtkDesktopApp*>(data);
  app->page_changed();
  close_dialogs();
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  if (app->reloads_unfinished_ >= kReloadsUnfinished) return app->show_page_stopped();
  ++app->reloads_unfinished_;
  app->load_start_page();
}

void GtkDesktopApp::show_page_stopped() {
  if (!stack_) return;
  gtk_stack_set_visible_child_name(GTK_STACK(stack_), "stopped");
  stopped_page_focus(stopped_page_);
}

// A fresh start: the reloads count again from none.
void GtkDesktopApp::try_page_again() {
  if (!stack_ || !view_) return;
  reloads_unfinished_ = 0;
  gtk_stack_set_visible_child_name(GTK_STACK(stack_), "page");
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  load_start_page();
}

void GtkDesktopApp::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* app = static_cast<GtkDesktopApp*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) app->page_changed();
  if (event == WEBKIT_LOAD_FINISHED) app->reloads_unfinished_ = 0;
}

int GtkDesktopApp::run(RunEventHandler on_run_event) {
  on_run_event_ = std::move(on_run_event);
  if (hand_over_to_running()) return 0;
  create_window();
  // A termination signal ends the application as its own exit does: the
  // loop ends, and the exit event stops the daemon and waits for it. The
  // sources stay, so a second signal meanwhile cannot cut that short.
  std::vector<guint> signals;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    signals.push_back(g_unix_signal_add(
        signal,
        +[](gpointer) -> gboolean {
          gtk_main_quit();
          return G_SOURCE_CONTINUE;
        },
        nullptr));
  }
  gtk_main();
  if (on_run_event_) on_run_event_(*this, RunEvent::exit);
  for (guint source : signals) g_source_remove(source);
  return 0;
}

void GtkDesktopApp::handle_message(const char* json_text, TextReply reply) {
  // The page the message came from is the one the view shows now.
  handle_message_from(view_ ? webkit_web_view_get_uri(view_) : nullptr, json_text,
                      std::move(reply));
}

void GtkDesktopApp::handle_message_from(const char* page_uri, const char* json_text,
                                        TextReply reply) {
  auto message = shell::parse_bridge_message(json_text);
  if (!message) return reply(message.error());
  shell::Caller caller{context_.window.label, is_own_page(page_uri)};
  if (shell::is_service_command(message->cmd)) {
    Reply service_reply = [reply](Result<nlohmann::ordered_json> result) {
      if (!result) return reply(std::move(result).error());
      reply(json_write::compact_text(*result));
    };
    return handle_service_command(caller, message->cmd, message->args, std::move(service_reply));
  }
  if (auto admitted = shell::admit_caller(caller, message->cmd); !admitted)
    return reply(admitted.error());
  std::string name = message->cmd;
  shell::Invocation inv{std::move(message->cmd), std::move(message->args), reply};
  if (!handler_(std::move(inv), *this)) reply(AppError(shell::command_not_found(name)));
}

void GtkDesktopApp::handle_service_command(const shell::Caller& caller, const std::string& cmd,
                                           const nlohmann::ordered_json& args, Reply reply) {
  if (auto admitted = shell::admit_service_command(caller, cmd, args); !admitted)
    return reply(admitted.error());

  auto text_arg = [&](const char* key) {
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  if (cmd == "plugin:event|listen") {
    std::string event = text_arg("event");
    if (event.empty()) return reply(AppError("invalid args `event` for command `listen`"));
    return reply(nlohmann::ordered_json(hub_.listen(event)));
  }
  if (cmd == "plugin:event|unlisten") {
    auto id = args.find("id");
    if (id == args.end() || !id->is_number_unsigned()) {
      return reply(AppError("invalid args `id` for command `unlisten`"));
    }
    hub_.unlisten(text_arg("event"), id->get<std::uint64_t>());
    return reply(nlohmann::ordered_json(nullptr));
  }
  if (cmd == "plugin:opener|open_url") {
    if (!services_.url_opener) return reply(AppError(shell::command_not_found(cmd)));
    auto opened = open_in_default_browser(text_arg("url"));
    return reply(opened ? Result<nlohmann::ordered_json>(nullptr)
                        : Result<nlohmann::ordered_json>(opened.error()));
  }
  if (cmd == "plugin:dialog|message") {
    if (!services_.dialog) return reply(AppError(shell::command_not_found(cmd)));
    show_message_dialog(this, text_arg("title"), text_arg("message"));
    return reply(nlohmann::ordered_json(nullptr));
  }
  if (cmd == "plugin:dialog|ask" || cmd == "plugin:dialog|confirm") {
    if (!services_.dialog) return reply(AppError(shell::command_not_found(cmd)));
    return show_confirm_dialog(this, text_arg("title"), text_arg("message"),
                               [reply](bool yes) { reply(nlohmann::ordered_json(yes)); });
  }
  if (cmd == "plugin:shell|execute") {
    if (!services_.helper_runner) return reply(AppError(shell::command_not_found(cmd)));
    std::vector<std::string> argv;
    if (auto a = args.find("args"); a != args.end() && a->is_array()) {
      for (const auto& item : *a) {
        if (!item.is_string()) return reply(AppError("invalid args `args` for command `execute`"));
        argv.push_back(item.get<std::string>());
      }
    }
    return execute_companion(*this, "yt-dlp", argv, reply);
  }
  reply(AppError(shell::command_not_found(cmd)));
}

void GtkDesktopApp::emit(const std::string& event, const nlohmann::ordered_json& payload) const {
  auto ids = hub_.listeners(event);
  if (ids.empty()) return;
  if (!pacer_.add({event, std::move(ids), payload})) return;
  // One delivery for whatever else arrives meanwhile, so the page gets time
  // to paint between batches.
  GSource* source = g_timeout_source_new(static_cast<guint>(event_interval_.count()));
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        static_cast<const GtkDesktopApp*>(data)->flush_events();
        return G_SOURCE_REMOVE;
      },
      const_cast<GtkDesktopApp*>(this), nullptr);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

void GtkDesktopApp::flush_events() const {
  auto batch = pacer_.take();
  if (batch.empty() || !view_) return;
  using json_write::compact_text;
  std::string script = "{const b=window.__orvale_bridge;if(b){";
  for (const auto& e : batch) {
    script += "b.deliver(" + compact_text(e.name) + "," +
              compact_text(nlohmann::ordered_json(e.ids)) + "," + compact_text(e.payload) + ");";
  }
  script += "}}";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkDesktopApp::deliver_answer(std::uint64_t id, std::string json) const {
  // Progress emitted before the answer reaches the page before it.
  flush_events();
  if (!view_ || id < first_answer_of_page_) return;
  if (!answer_goes_in_script(json.size())) return hand_over_as_argument(view_, id, std::move(json));
  const std::string script = shell::answer_script(id, json);
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

Result<std::filesystem::path> GtkDesktopApp::app_config_dir() const {
  ORVALE_ASSIGN(std::string dir, user_config_dir(context_.identifier));
  return std::filesystem::path(dir);
}

void GtkDesktopApp::pick_folder(const std::string& title, const std::optional<std::string>& start,
                                shell::FolderPicked done) const {
  if (!services_.dialog) return done(std::nullopt);
  show_folder_dialog(this, title, start, std::move(done));
}

Result<void> GtkDesktopApp::open_url(const std::string& url) const {
  if (!services_.url_opener) return AppError("the URL opener is not available");
  return open_in_default_browser(url);
}

std::filesystem::path GtkDesktopApp::executable_dir() const {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Unknown rather than a guess: companions are only ever run from here.
  return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace orvale_app_lib::platform
