#include "common/Text.h"

#include <memory>

namespace {

CodePageTable MakeWindows1252() {
  CodePageTable t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<char16_t>(i);
  static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  for (int i = 0; i < 32; ++i) t[0x80 + i] = high[i];
  return t;
}

struct CodePageState {
  CodePageTable toWide;
  // byte + 1 for every character that has a byte; 0 for the others.
  std::unique_ptr<std::uint16_t[]> toByte;

  void Set(const CodePageTable& table) {
    toWide = table;
    if (!toByte) toByte.reset(new std::uint16_t[65536]);
    std::fill(toByte.get(), toByte.get() + 65536, std::uint16_t{0});
    // Where two bytes give the same character, the lower byte wins.
    for (int b = 255; b >= 0; --b) toByte[table[b]] = static_cast<std::uint16_t>(b + 1);
  }
};

CodePageState& State() {
  static CodePageState state = [] {
    CodePageState s;
    s.Set(MakeWindows1252());
    return s;
  }();
  return state;
}

bool gUtf8 = false;

CaseMapping gUpper = &BuiltinUpper;
CaseMapping gLower = &BuiltinLower;

}  // namespace

const CodePageTable& Windows1252() {
  static const CodePageTable table = MakeWindows1252();
  return table;
}

void SetCodePage(const CodePageTable& table) { State().Set(table); }
const CodePageTable& CodePage() { return State().toWide; }

void SetUtf8CodePage(bool utf8) { gUtf8 = utf8; }
bool CodePageIsUtf8() { return gUtf8; }

bool CodePageByte(char16_t c, unsigned char& byte) {
  std::uint16_t v = State().toByte[c];
  if (v == 0) return false;
  byte = static_cast<unsigned char>(v - 1);
  return true;
}

Text FromCodePage(std::string_view bytes) {
  if (gUtf8) return FromUtf8(bytes);
  const CodePageTable& t = State().toWide;
  Text out(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = t[static_cast<unsigned char>(bytes[i])];
  return out;
}

std::string ToCodePage(const Text& text) {
  if (gUtf8) return ToUtf8(text);
  const std::uint16_t* map = State().toByte.get();
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    std::uint16_t v = map[text[i]];
    out[i] = v ? static_cast<char>(v - 1) : '?';
  }
  return out;
}

bool CodePageHolds(const Text& text) { return FromCodePage(ToCodePage(text)) == text; }

std::string ToCodePageOrUtf8(const Text& text) {
  std::string bytes = ToCodePage(text);
  return FromCodePage(bytes) == text ? bytes : ToUtf8(text);
}

void SetUpperCaseMapping(CaseMapping upper, CaseMapping lower) {
  gUpper = upper ? upper : &BuiltinUpper;
  gLower = lower ? lower : &BuiltinLower;
}

char16_t UpperChar(char16_t c) { return gUpper(c); }
char16_t LowerChar(char16_t c) { return gLower(c); }

Text UCase(const Text& text) {
  Text out(text);
  for (auto& c : out) c = gUpper(c);
  return out;
}

Text LCase(const Text& text) {
  Text out(text);
  for (auto& c : out) c = gLower(c);
  return out;
}

char16_t BuiltinUpper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c == 0xB5) return 0x39C;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x131) return u'I';
    if (c == 0x17F) return u'S';
    if (c == 0x130 || c == 0x138 || c == 0x149) return c;
    bool oddLower = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
    if (oddLower) return (c & 1) ? static_cast<char16_t>(c - 1) : c;
    if (c == 0x178) return c;
    return (c & 1) ? c : static_cast<char16_t>(c - 1);  // 0139-0148, 0179-017E
  }
  if (c == 0x192) return 0x191;
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
  if (c == 0x3C2) return 0x3A3;
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return static_cast<char16_t>(c - 0x25);
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return static_cast<char16_t>(c - 0x3F);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
    return (c & 1) ? static_cast<char16_t>(c - 1) : c;
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);
  return c;
}

char16_t BuiltinLower(char16_t c) {
  static const std::unique_ptr<char16_t[]> table = [] {
    std::unique_ptr<char16_t[]> t(new char16_t[65536]);
    for (int i = 0; i < 65536; ++i) t[i] = static_cast<char16_t>(i);
    std::unique_ptr<bool[]> set(new bool[65536]());
    for (int i = 0; i < 65536; ++i) {
      char16_t u = BuiltinUpper(static_cast<char16_t>(i));
      // The first character that maps to an upper-case one is its lower case: s before the long
      // s, i before the dotless i.
      if (u != i && !set[u]) {
        t[u] = static_cast<char16_t>(i);
        set[u] = true;
      }
    }
    return t;
  }();
  return table[c];
}

std::size_t DecodeUtf8(const unsigned char* p, std::size_t n, std::uint32_t& cp) {
  if (n == 0) return 0;
  unsigned char b = p[0];
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  std::size_t len;
  // The range the second byte must lie in rules out overlong forms, surrogates and code points
  // beyond U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (n < len || p[1] < lo || p[1] > hi) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[k] & 0x3F);
  }
  return len;
}

std::size_t CompleteUtf8Length(std::string_view bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // inside a sequence
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return length > back ? n - back : n;
  }
  return n;
}

void AppendUtf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string ToUtf8(const Text& text) {
  // ASCII goes across in one pass, as in FromUtf8.
  size_t ascii = 0;
  while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
  std::string out(ascii, '\0');
  for (size_t k = 0; k < ascii; ++k) out[k] = static_cast<char>(text[k]);
  if (ascii == text.size()) return out;
  out.reserve(text.size() + 8);
  for (size_t i = ascii; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsByteStandIn(text[i])) {
      out += static_cast<char>(cp - kByteStandInBase);
      continue;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      out += '?';
      continue;
    }
    AppendUtf8(cp, out);
  }
  return out;
}

Text FromUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  // ASCII, as most names and lines are, goes across in one pass without a check per character.
  size_t i = 0;
  while (i < s.size() && p[i] < 0x80) ++i;
  Text out(i, u'\0');
  for (size_t k = 0; k < i; ++k) out[k] = static_cast<char16_t>(p[k]);
  if (i == s.size()) return out;
  out.reserve(s.size());
  while (i < s.size()) {
    if (p[i] < 0x80) {
      out += static_cast<char16_t>(p[i++]);
      continue;
    }
    std::uint32_t cp;
    std::size_t len = DecodeUtf8(p + i, s.size() - i, cp);
    if (len == 0) {
      out += static_cast<char16_t>(kByteStandInBase + p[i++]);
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

Text DecimalText(std::int64_t n) {
  std::string s = std::to_string(n);
  return Text(s.begin(), s.end());
}

Text Format0000(std::int64_t n) {
  bool neg = n < 0;
  std::string digits = std::to_string(neg ? -n : n);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  if (neg) digits.insert(0, 1, '-');
  return Text(digits.begin(), digits.end());
}
