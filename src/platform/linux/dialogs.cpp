#include <glib.h>

#include <filesystem>

#include "platform/linux/gerror_text.h"
#include "platform/linux/gtk_desktop_app.h"
#include "platform/linux/main_thread.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::platform {

std::filesystem::path dialog_start_folder(const std::optional<std::string>& wanted,
                                          const std::filesystem::path& home) {
  if (!wanted) return home;
  const std::filesystem::path folder(*wanted);
  std::error_code ec;
  return folder.is_absolute() && std::filesystem::is_directory(folder, ec) ? folder : home;
}

void show_folder_dialog(const std::string& title, const std::optional<std::string>& start,
                        shell::FolderPicked done) {
  run_on_main([title, start, done = std::move(done)]() mutable {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancelar",
        GTK_RESPONSE_CANCEL, "_Selecionar", GTK_RESPONSE_ACCEPT, nullptr);
    const auto folder = dialog_start_folder(start, g_get_home_dir());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.c_str());
    // Enter in the location field chooses the typed folder.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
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
    gtk_widget_show(dialog);
  });
}

void show_message_dialog(const std::string& title, const std::string& message) {
  run_on_main([title, message] {
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                               GTK_BUTTONS_OK, "%s", message.c_str());
    if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
  });
}

void show_confirm_dialog(const std::string& title, const std::string& message,
                         std::function<void(bool)> done) {
  run_on_main([title, message, done = std::move(done)]() mutable {
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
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
    gtk_widget_show(dialog);
  });
}

Result<void> open_in_default_browser(const std::string& url) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    return AppError(take_error_text(error));
  }
  return {};
}

}  // namespace orvale_app_lib::platform
