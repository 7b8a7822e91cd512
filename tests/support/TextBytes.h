#pragma once
// Texts as the bytes of a file in a given form, for fixtures: UTF-16 code units of two bytes,
// and Windows-1252 whatever the code page of the system ("?" for a character it lacks).
#include <string>

#include "common/Text.h"

inline std::string Utf16Bytes(const Text& text, bool bigEndian) {
  std::string out;
  for (char16_t u : text) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

inline std::string Windows1252Bytes(const Text& text) {
  std::string out;
  for (char16_t c : text) {
    int byte = -1;
    for (int b = 0; b < 256 && byte < 0; ++b)
      if (Windows1252()[b] == c) byte = b;
    out += static_cast<char>(byte < 0 ? '?' : byte);
  }
  return out;
}
