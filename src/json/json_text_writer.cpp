#include "json/json_text_writer.h"

#include <charconv>

#include "fs/file_io.h"

namespace orvale_app_lib::json_write {

TextWriter::TextWriter(std::string& out)
    : out_(out),
      scratch_(std::string()),
      serializer_(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                  nlohmann::json::error_handler_t::replace) {}

void TextWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (empty_.empty()) return;
  if (!empty_.back()) out_.push_back(',');
  empty_.back() = false;
}

namespace {

// Text that JSON holds byte for byte: valid UTF-8 with no quote, backslash or
// control character. Paths nearly always are, and copying them whole is many
// times faster than the serializer's walk through each byte.
bool written_as_is(std::string_view text) {
  bool ascii = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == '"' || byte == '\\') return false;
    ascii = ascii && byte < 0x80;
  }
  return ascii || fs::is_valid_utf8(text);
}

}  // namespace

// Anything else goes through the serializer; its one scratch string is
// reused, so a text costs a copy into it and no allocation once it has grown.
void TextWriter::escaped(std::string_view value) {
  if (written_as_is(value)) {
    out_.push_back('"');
    out_.append(value);
    out_.push_back('"');
    return;
  }
  scratch_.get_ref<std::string&>().assign(value);
  serializer_.dump(scratch_, false, false, 0);
}

void TextWriter::begin_object() {
  before_value();
  out_.push_back('{');
  empty_.push_back(true);
}

void TextWriter::end_object() {
  empty_.pop_back();
  out_.push_back('}');
}

void TextWriter::begin_array() {
  before_value();
  out_.push_back('[');
  empty_.push_back(true);
}

void TextWriter::end_array() {
  empty_.pop_back();
  out_.push_back(']');
}

void TextWriter::key(std::string_view name) {
  before_value();
  escaped(name);
  out_.push_back(':');
  after_key_ = true;
}

void TextWriter::text(std::string_view value) {
  before_value();
  escaped(value);
}

void TextWriter::number(std::size_t value) {
  before_value();
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.append(digits, end);
}

void TextWriter::boolean(bool value) {
  before_value();
  out_.append(value ? "true" : "false");
}

void TextWriter::text_list(const std::vector<std::string>& values) {
  begin_array();
  for (const auto& value : values) text(value);
  end_array();
}

}  // namespace orvale_app_lib::json_write
