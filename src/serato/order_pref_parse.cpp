/*
 * Converts the order file between its UTF-16BE bytes and a header, crate entries and footer. parse
 * decodes the bytes, demands a final line feed, splits the rest into lines and refuses anything
 * but the fixed header, the fixed footer and lines beginning with "[crate]". serialize writes the
 * same layout back, so parse and serialize round-trip the entries.
 */
#include "serato/order_pref.h"
#include "serato/quoted_text.h"
#include "serato/utf16be.h"

namespace orvale_app_lib::serato::order_pref {

namespace {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    // Always yields at least one line: text with no line feed, even empty text, is returned whole.
    const std::size_t lf = text.find('\n');
    lines.push_back(text.substr(0, lf));
    if (lf == std::string_view::npos) return lines;
    text.remove_prefix(lf + 1);
  }
}

AppError unexpected_line(std::string_view which, std::string_view found,
                         std::string_view expected) {
  return AppError("neworder.pref: unexpected " + std::string(which) + " line " +
                  quoted_text(found) + " (expected " + quoted_text(expected) + ")");
}

}  // namespace

Result<NewOrderPref> NewOrderPref::parse(std::string_view bytes) {
  ORVALE_ASSIGN(const std::string text, io::utf16be_bytes_to_string(bytes));
  if (text.empty() || text.back() != '\n')
    return AppError("neworder.pref: expected the file to end with a newline");
  const std::vector<std::string_view> lines =
      split_lines(std::string_view(text).substr(0, text.size() - 1));
  if (lines.size() < 2)
    return AppError("neworder.pref: file too short to contain a header and footer");
  if (lines.front() != kHeader) return unexpected_line("first", lines.front(), kHeader);
  if (lines.back() != kFooter) return unexpected_line("last", lines.back(), kFooter);

  NewOrderPref pref;
  pref.header = std::string(lines.front());
  pref.footer = std::string(lines.back());
  pref.entries.reserve(lines.size() - 2);
  // Only the lines between header and footer are entries; "[crate]A%%B" becomes "A%%B", and an
  // empty or unknown line aborts the whole parse.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    if (!lines[i].starts_with(kCratePrefix))
      return AppError("neworder.pref: unrecognized line, refusing to modify the file: " +
                      quoted_text(lines[i]));
    pref.entries.emplace_back(lines[i].substr(kCratePrefix.size()));
  }
  return pref;
}

std::string NewOrderPref::serialize() const {
  std::string text = header + "\n";
  for (const std::string& entry : entries) {
    text += kCratePrefix;
    text += entry;
    text += '\n';
  }
  text += footer + "\n";
  return io::string_to_utf16be_bytes(text);
}

}  // namespace orvale_app_lib::serato::order_pref
