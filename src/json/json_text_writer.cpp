#include "json/json_text_writer.h"

#include <charconv>
#include <cstdint>
#include <cstring>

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

// Whether any of the eight bytes is a control character, a quote or a
// backslash, and which have their high bit set; exact, word-wide bit tests.
struct WordScan {
  bool special;
  std::uint64_t high_bits;
};

WordScan scan_word(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const std::uint64_t below_space = (x - kOnes * 0x20) & ~x & kHigh;
  const std::uint64_t quote = has_zero(x ^ (kOnes * '"'));
  const std::uint64_t backslash = has_zero(x ^ (kOnes * '\\'));
  return {(below_space | quote | backslash) != 0, x & kHigh};
}

// Text that JSON holds byte for byte: valid UTF-8 with no quote, backslash or
// control character. Paths nearly always are, and copying them whole is many
// times faster than the serializer's walk through each byte.
bool written_as_is(std::string_view text) {
  std::uint64_t high_bits = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    const WordScan scan = scan_word(word);
    if (scan.special) return false;
    high_bits |= scan.high_bits;
  }
  for (; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == '"' || byte == '\\') return false;
    high_bits |= byte & 0x80;
  }
  return high_bits == 0 || fs::is_valid_utf8(text);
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
