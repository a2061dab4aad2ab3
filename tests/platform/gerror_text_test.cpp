/*
 * Tests how take_error_text and take_trash_error_text turn a GError into page text. Common causes
 * become fixed Portuguese text, other errors keep GLib's message, and the Trash variant adds its
 * own texts for unsupported drives and vague failures.
 */
#include "platform/linux/gerror_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace orvale_app_lib::platform {
namespace {

// Builds an error in the GIO domain with the given code and English message, as GIO would report
// it.
GError* gio_error(int code, const char* text) {
  return g_error_new_literal(G_IO_ERROR, code, text);
}

// A cancelled error has no Portuguese text, so its message passes through unchanged. A spawn
// not-found error gets the Portuguese cause, then ": ", then GLib's full message.
TEST(GErrorText, CommonCausesReadInPortugueseAndTheRestKeepsGlibsText) {
  struct Case {
    GError* error;
    std::string text;
  };
  const Case cases[] = {
      {gio_error(G_IO_ERROR_NOT_FOUND, "No such file or directory"),
       "O arquivo ou a pasta não existe"},
      {gio_error(G_IO_ERROR_NO_SPACE, "No space left on device"), "Não há espaço livre no disco"},
      {gio_error(G_IO_ERROR_PERMISSION_DENIED, "Permission denied"),
       "Sem permissão para acessar o arquivo ou a pasta"},
      {gio_error(G_IO_ERROR_READ_ONLY, "Read-only file system"), "O disco é somente leitura"},
      {gio_error(G_IO_ERROR_CANCELLED, "Operation was cancelled"), "Operation was cancelled"},
      {g_error_new_literal(G_SPAWN_ERROR, G_SPAWN_ERROR_NOENT,
                           "Failed to execute child process “yt-dlp” (No such file or directory)"),
       "O arquivo ou a pasta não existe: Failed to execute child process “yt-dlp” (No such file "
       "or directory)"},
  };
  for (const auto& c : cases) EXPECT_EQ(take_error_text(c.error), c.text);
}

TEST(GErrorText, TheTrashSaysWhenADriveHasNone) {
  EXPECT_EQ(take_trash_error_text(gio_error(G_IO_ERROR_NOT_SUPPORTED,
                                            "Trashing on system internal mounts is not supported")),
            "A lixeira não está disponível nesta unidade");
  EXPECT_EQ(take_trash_error_text(gio_error(G_IO_ERROR_NOT_FOUND, "No such file or directory")),
            "O arquivo ou a pasta não existe");
  // G_IO_ERROR_FAILED stands for EIO and many more: the system's text that
  // ends GIO's message tells which; no English is left for the page.
  const std::string unable = std::string("Unable to trash file /m/a.mp3: ") + g_strerror(EIO);
  EXPECT_EQ(take_trash_error_text(gio_error(G_IO_ERROR_FAILED, unable.c_str())), errno_text(EIO));
  // With no recognisable system text at the end, the Trash variant falls back to its generic
  // refusal text.
  EXPECT_EQ(take_trash_error_text(gio_error(G_IO_ERROR_FAILED, "Something went wrong")),
            "A Lixeira recusou o arquivo sem dizer por quê");
  // Elsewhere an unsupported operation is not about the Trash.
  EXPECT_EQ(take_error_text(gio_error(G_IO_ERROR_NOT_SUPPORTED, "Operation not supported")),
            "Operation not supported");
}

}  // namespace
}  // namespace orvale_app_lib::platform
