#include <glib.h>

#include <deque>
#include <filesystem>
#include <functional>

#include "fs/look_up.h"
#include "platform/linux/gerror_text.h"
#include "platform/linux/gtk_desktop_app.h"
#include "platform/linux/main_thread.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::platform {

std::filesystem::path dialog_start_folder(const std::optional<std::string>& wanted,
                                          const std::filesystem::path& home) {
  if (!wanted) return home;
  const std::filesystem::path folder(*wanted);
  // Only where the dialog opens: a folder that cannot be looked up opens it at home.
  return folder.is_absolute() && fs::look_up(folder).is(fs::Kind::folder) ? folder : home;
}

namespace {

// The one dialog on screen, on the main thread; messages that come meanwhile
// wait for it to close, in order.
GtkWidget* shown = nullptr;
std::deque<std::function<void()>> messages_waiting;

void on_dialog_gone(GtkWidget* dialog, gpointer) {
  if (shown != dialog) return;
  shown = nullptr;
  if (messages_waiting.empty()) return;
  auto next = std::move(messages_waiting.front());
  messages_waiting.pop_front();
  next();
}

// Holds the window: modal, above it and gone with it. False when another
// dialog is on screen; that one comes to the front instead.
bool take_the_window(const GtkDesktopApp* app) {
  if (shown) {
    gtk_window_present(GTK_WINDOW(shown));
    return false;
  }
  return app->dialog_parent() != nullptr;
}

void show_held(GtkWidget* dialog, const GtkDesktopApp* app) {
  gtk_window_set_transient_for(GTK_WINDOW(dialog), app->dialog_parent());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  shown = dialog;
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_dialog_gone), nullptr);
  gtk_widget_show(dialog);
}

}  // namespace

void show_folder_dialog(const GtkDesktopApp* app, const std::string& title,
                        const std::optional<std::string>& start, shell::FolderPicked done) {
  run_on_main([app, title, start, done = std::move(done)]() mutable {
    // A second ask while one is open is a cancel: the user is choosing already.
    if (!take_the_window(app)) return done(std::nullopt);
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancelar",
        GTK_RESPONSE_CANCEL, "_Selecionar", GTK_RESPONSE_ACCEPT, nullptr);
    const auto folder = dialog_start_folder(start, g_get_home_dir());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.c_str());
    // Enter in the location field chooses the typed folder.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    // Closed without an answer (the window or the page went), the callback
    // goes with it and the waiting command reads a cancel.
    auto* callback = new shell::FolderPicked(std::move(done));
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
          auto* cb = static_cast<shell::FolderPicked*>(data);
          std::optional<std::string> picked;
          if (response == GTK_RESPONSE_ACCEPT) {
            if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
              picked = text::utf8_lossy(name);
              g_free(name);
            }
          }
          if (*cb) {
            auto fn = std::move(*cb);
            *cb = nullptr;
            fn(std::move(picked));
          }
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        callback, [](gpointer data, GClosure*) { delete static_cast<shell::FolderPicked*>(data); },
        G_CONNECT_DEFAULT);
    show_held(dialog, app);
  });
}

void show_message_dialog(const GtkDesktopApp* app, const std::string& title,
                         const std::string& message) {
  run_on_main([app, title, message] {
    auto show = [app, title, message] {
      if (!take_the_window(app)) return;
      GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags{}, GTK_MESSAGE_INFO,
                                                 GTK_BUTTONS_OK, "%s", message.c_str());
      if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
      g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
      show_held(dialog, app);
    };
    if (shown) return messages_waiting.push_back(std::move(show));
    show();
  });
}

void show_confirm_dialog(const GtkDesktopApp* app, const std::string& title,
                         const std::string& message, std::function<void(bool)> done) {
  run_on_main([app, title, message, done = std::move(done)]() mutable {
    // Not confirmed: the user has another dialog before them.
    if (!take_the_window(app)) return done(false);
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags{}, GTK_MESSAGE_QUESTION,
                                               GTK_BUTTONS_OK_CANCEL, "%s", message.c_str());
    if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    auto* callback = new std::function<void(bool)>(std::move(done));
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
          auto* cb = static_cast<std::function<void(bool)>*>(data);
          if (*cb) {
            auto fn = std::move(*cb);
            *cb = nullptr;
            fn(response == GTK_RESPONSE_OK);
          }
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        callback,
        [](gpointer data, GClosure*) {
          auto* cb = static_cast<std::function<void(bool)>*>(data);
          if (*cb) (*cb)(false);
          delete cb;
        },
        G_CONNECT_DEFAULT);
    show_held(dialog, app);
  });
}

void close_dialogs() {
  messages_waiting.clear();
  if (shown) gtk_widget_destroy(shown);
}

Result<void> open_in_default_browser(const std::string& url) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    return AppError(take_error_text(error));
  }
  return {};
}

}  // namespace orvale_app_lib::platform
