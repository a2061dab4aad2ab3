/*
 * Builds the comparison form of artist and title texts: lower-case through unicode_lower, cut at a
 * featuring word, then non-alphanumerics turned into single blanks. Both passes walk code points
 * with ICU's U8_NEXT. The featuring cut runs first, on words that still carry their punctuation,
 * so the marker test must look past it, as in "feat." or "(ft".
 */
#include "duplicates/normal_form.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "duplicates/unicode_text.h"

namespace orvale_app_lib::duplicates {

namespace {

// ASCII is tested by ranges, so only plain letters and digits count there; beyond ASCII,
// Alphabetic characters and the three Unicode number categories count.
bool is_alphanumeric(UChar32 c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_white_space(UChar32 c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_isUWhiteSpace(c);
}

// Walks the text one code point at a time; an invalid byte reads as a
// negative code point, which is neither blank nor alphanumeric.
template <typename Visit>
void for_each_code_point(std::string_view text, Visit visit) {
  int32_t i = 0;
  const auto n = static_cast<int32_t>(text.size());
  while (i < n) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(text.data(), i, n, c);
    visit(c, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
}

bool is_featuring_marker(std::string_view word) {
  std::string skeleton;
  for_each_code_point(word, [&](UChar32 c, std::string_view bytes) {
    if (is_alphanumeric(c)) skeleton.append(bytes);
  });
  return skeleton == "ft" || skeleton == "feat" || skeleton == "featuring";
}

void append_word(std::string& out, std::string_view word) {
  if (!out.empty()) out.push_back(' ');
  out.append(word);
}

}  // namespace

std::string strip_featuring(std::string_view text) {
  std::string out;
  std::string word;
  // Once a marker is met, stopped makes every later code point and word be ignored, so "a ft b"
  // gives "a".
  bool stopped = false;
  auto end_word = [&] {
    if (word.empty() || stopped) return;
    if (is_featuring_marker(word)) {
      stopped = true;
    } else {
      append_word(out, word);
    }
    word.clear();
  };
  for_each_code_point(text, [&](UChar32 c, std::string_view bytes) {
    if (stopped) return;
    if (is_white_space(c)) {
      end_word();
    } else {
      word.append(bytes);
    }
  });
  end_word();
  return out;
}

std::string normalize(std::string_view text) {
  const std::string cut = strip_featuring(unicode_lower(text));
  // Non-alphanumerics become blanks; runs of blanks collapse to one, none at the ends.
  std::string out;
  // pending_blank stays set across a run of non-alphanumerics and is dropped while out is empty,
  // so "--a, b!" gives "a b": no leading blank, one blank for ", " and nothing for the trailing
  // "!".
  bool pending_blank = false;
  for_each_code_point(cut, [&](UChar32 c, std::string_view bytes) {
    if (!is_alphanumeric(c)) {
      pending_blank = true;
      return;
    }
    if (pending_blank && !out.empty()) out.push_back(' ');
    pending_blank = false;
    out.append(bytes);
  });
  return out;
}

}  // namespace orvale_app_lib::duplicates
