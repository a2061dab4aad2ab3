#pragma once

#include <optional>
#include <string>
#include <system_error>

namespace orvale_app_lib {

// The causes users meet most, each with one Portuguese text, so a message
// never carries the system's or a library's English in a Portuguese sentence.
enum class Cause {
  full_disk,
  missing,
  not_a_folder,
  is_a_folder,
  no_permission,
  read_only,
  name_too_long,
  name_taken,
  device_error,
  drive_disconnected,
  trash_unsupported,
  unexpected_field,
  unreadable_answer,
  refused_as_invalid,
  unsupported_characters,
  file_too_large,
  folder_full,
  link_loop,
  damaged_file_system,
  in_use,
  busy,
  out_of_memory,
  too_many_open_files,
  other_drive,
  unsupported_operation,
  cancelled,
  connection_lost,
};

std::string cause_text(Cause cause);

// The cause an errno value names, when it is one of the table's: every one a
// file system or a drive's driver answers has one.
std::optional<Cause> cause_of_errno(int err);

// A file-system error as the user reads it: the table's text for a common
// cause, else the system's own text.
std::string system_error_text(const std::error_code& ec);
std::string errno_text(int err);

// A service answer that did not decode, with the decoder's own words after a
// colon for a bug report.
std::string answer_decoding_text(const std::string& decoder_text, bool field_error);

}  // namespace orvale_app_lib
