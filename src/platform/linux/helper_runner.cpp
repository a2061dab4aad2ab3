#include <gio/gio.h>

#include "platform/linux/gtk_desktop_app.h"
#include "shell/async_runtime.h"

namespace orvale_app_lib::platform {

void execute_companion(const std::filesystem::path& program, const std::vector<std::string>& args,
                       Reply reply) {
  async_runtime::spawn_detached([program, args, reply = std::move(reply)] {
    std::vector<const char*> argv{program.c_str()};
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* p =
        g_subprocess_newv(argv.data(),
                          static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                        G_SUBPROCESS_FLAGS_STDERR_PIPE),
                          &error);
    if (!p) {
      std::string text = error->message;
      g_error_free(error);
      return reply(AppError(text));
    }
    gchar* out = nullptr;
    gchar* err = nullptr;
    if (!g_subprocess_communicate_utf8(p, nullptr, nullptr, &out, &err, &error)) {
      std::string text = error->message;
      g_error_free(error);
      g_object_unref(p);
      return reply(AppError(text));
    }
    nlohmann::ordered_json answer = {
        {"code", g_subprocess_get_if_exited(p) ? g_subprocess_get_exit_status(p) : -1},
        {"stdout", out ? out : ""},
        {"stderr", err ? err : ""}};
    g_free(out);
    g_free(err);
    g_object_unref(p);
    reply(answer);
  });
}

}  // namespace orvale_app_lib::platform
