/*
 * Checks and writes the .trashinfo record that lets the desktop restore a trashed file.
 * record_is_whole reads the record, finds its Path= and DeletionDate= lines with line_value, and
 * compares the unescaped path with the original. write_record builds a fresh record, writes it to
 * a temporary file beside the real one, renames it over the real one, then hands it to
 * fs::written.
 */
#include "platform/linux/trash_info.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "fs/drive_flush.h"
#include "fs/file_io.h"
#include "fs/look_up.h"
#include "fs/temporary_file.h"

namespace orvale_app_lib::platform {

namespace {

// Returns the rest of the first line that starts with `key`, or an empty string when no line does;
// for the text "Path=a%20b\n" and the key "Path=" it gives "a%20b".
std::string line_value(const std::string& text, std::string_view key) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    if (line.starts_with(key)) return std::string(line.substr(key.size()));
    at = end + 1;
  }
  return {};
}

std::string unescaped(const std::string& escaped) {
  char* path = g_uri_unescape_string(escaped.c_str(), nullptr);
  std::string text = path ? path : "";
  g_free(path);
  return text;
}

// "YYYY-MM-DDThh:mm:ss", local time, as the Trash dates a deletion.
std::string deletion_date_now() {
  GDateTime* now = g_date_time_new_now_local();
  gchar* text = now ? g_date_time_format(now, "%Y-%m-%dT%H:%M:%S") : nullptr;
  // If the local time cannot be had, a fixed date still keeps the field at the 19 characters that
  // record_is_whole requires.
  std::string date = text ? text : "9999-12-31T23:59:59";
  g_free(text);
  if (now) g_date_time_unref(now);
  return date;
}

}  // namespace

Result<bool> record_is_whole(const TrashedFile& trashed, const std::string& original) {
  const fs::LookUp found = fs::look_up(trashed.record, fs::Links::keep);
  if (found.failed()) return fs::unreadable(trashed.record, found.error());
  if (!found.is(fs::Kind::file)) return false;
  const auto text = fs::read_file(trashed.record);
  if (!text)
    return AppError("Não foi possível ler '" + trashed.record + "': " + text.error().message + ".");
  if (!text->starts_with("[Trash Info]\n")) return false;
  const std::string named = unescaped(line_value(*text, "Path="));
  const bool same_path =
      !named.empty() &&
      (named == original ||
       (named.front() != '/' && original.size() > named.size() && original.ends_with("/" + named)));
  // "YYYY-MM-DDThh:mm:ss"
  return same_path && line_value(*text, "DeletionDate=").size() >= 19;
}

Result<void> write_record(const TrashedFile& trashed) {
  char* escaped = g_uri_escape_string(trashed.recorded_path.c_str(), "/", FALSE);
  const std::string text =
      "[Trash Info]\nPath=" + std::string(escaped) + "\nDeletionDate=" + deletion_date_now() + "\n";
  g_free(escaped);
  const std::filesystem::path temporary = fs::temporary_beside(trashed.record);
  if (auto written = fs::write_file(temporary, text); !written) {
    (void)::unlink(temporary.c_str());
    return written;
  }
  if (std::rename(temporary.c_str(), trashed.record.c_str()) != 0) {
    const int error = errno;
    (void)::unlink(temporary.c_str());
    return AppError::from_errno(error);
  }
  return fs::written(trashed.record);
}

}  // namespace orvale_app_lib::platform
