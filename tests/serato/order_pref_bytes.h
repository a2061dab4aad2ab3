/*
 * Test helpers for neworder.pref bytes: pref_bytes builds the header, one "[crate]" line per entry
 * and the footer, each ending in "\n", all encoded as UTF-16BE.
 */
#pragma once

#include <initializer_list>
#include <string>

#include "serato/utf16be.h"

// neworder.pref bytes built from plain lines.
inline std::string pref_bytes(std::initializer_list<std::string> entries) {
  std::string text = "[begin record]\n";
  for (const std::string& e : entries) text += "[crate]" + e + "\n";
  text += "[end record]\n";
  return orvale_app_lib::serato::io::string_to_utf16be_bytes(text);
}

inline std::string utf16(const std::string& text) {
  return orvale_app_lib::serato::io::string_to_utf16be_bytes(text);
}
