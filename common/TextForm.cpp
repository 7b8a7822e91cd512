#include "common/TextForm.h"

#include <bit>
#include <cstring>

#include "common/Text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Calls line(begin, end) for each stretch between line-end bytes and end(byte) for each CR or LF.
template <class OnLine, class OnEnd>
void SplitBytes(std::string_view bytes, OnLine line, OnEnd end) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    line(bytes.substr(from, i - from));
    end(bytes[i]);
    from = i + 1;
  }
  line(bytes.substr(from));
}

}  // namespace

FormStart DetectForm(std::string_view head) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
  if (head.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF)
    return {TextForm::Utf8Mark, 3};
  if (head.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) return {TextForm::Utf16LE, 2};
  if (head.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) return {TextForm::Utf16BE, 2};
  return {TextForm::Plain, 0};
}

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time; the first byte that is not goes to the decoder from there.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    while (i < n && p[i] < 0x80) ++i;
    if (i == n) return true;
    std::uint32_t cp;
    const std::size_t length = DecodeUtf8(p + i, n - i, cp);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

Text DecodeAnsi(std::string_view bytes) {
  const CodePageTable& table = CodePage();
  Text out(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    out[i] = table[static_cast<unsigned char>(bytes[i])];
  return out;
}

Text DecodeUtf8Line(std::string_view bytes) { return FromUtf8(bytes); }

Text DecodeLine(std::string_view bytes) {
  return IsValidUtf8(bytes) ? FromUtf8(bytes) : DecodeAnsi(bytes);
}

Text DecodeUtf16(std::string_view bytes, bool bigEndian) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t units = bytes.size() / 2;
  Text out;
  out.reserve(units + 1);
  const auto unit = [&](std::size_t k) -> char16_t {
    return bigEndian ? static_cast<char16_t>(p[2 * k] << 8 | p[2 * k + 1])
                     : static_cast<char16_t>(p[2 * k + 1] << 8 | p[2 * k]);
  };
  for (std::size_t k = 0; k < units; ++k) {
    const char16_t u = unit(k);
    if (IsHighSurrogate(u) && k + 1 < units && IsLowSurrogate(unit(k + 1))) {
      out += u;
      out += unit(++k);
    } else {
      out += IsHighSurrogate(u) || IsLowSurrogate(u) ? kReplacement : u;
    }
  }
  if (bytes.size() % 2) out += kReplacement;
  return out;
}

Text DecodeText(std::string_view bytes) {
  const FormStart start = DetectForm(bytes);
  const std::string_view body = bytes.substr(start.markLength);
  switch (start.form) {
    case TextForm::Utf16LE:
      return DecodeUtf16(body, false);
    case TextForm::Utf16BE:
      return DecodeUtf16(body, true);
    case TextForm::Utf8Mark:
      return FromUtf8(body);
    case TextForm::Plain:
      break;
  }
  Text out;
  out.reserve(body.size());
  SplitBytes(
      body, [&](std::string_view line) { out += DecodeLine(line); },
      [&](char end) { out += static_cast<char16_t>(end); });
  return out;
}

std::vector<Text> DecodeLines(std::string_view bytes) {
  const Text text = DecodeText(bytes);
  std::vector<Text> lines;
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.push_back(text.substr(from, i - from));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    from = i + 1;
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

void Utf16ToUtf8::Unit(char16_t unit, std::string& out) {
  if (high_) {
    const char16_t high = high_;
    high_ = 0;
    if (IsLowSurrogate(unit)) {
      AppendUtf8(0x10000 + ((high - 0xD800u) << 10) + (unit - 0xDC00u), out);
      return;
    }
    AppendUtf8(kReplacement, out);
  }
  if (IsHighSurrogate(unit)) {
    high_ = unit;
    return;
  }
  AppendUtf8(IsLowSurrogate(unit) ? kReplacement : unit, out);
}

void Utf16ToUtf8::Convert(const std::uint8_t* bytes, std::size_t size, std::string& out) {
  std::size_t i = 0;
  if (haveByte_ && size > 0) {
    haveByte_ = false;
    Unit(bigEndian_ ? static_cast<char16_t>(byte_ << 8 | bytes[0])
                    : static_cast<char16_t>(bytes[0] << 8 | byte_),
         out);
    i = 1;
  }
  const std::size_t start = out.size();
  out.resize(start + (size - i) / 2 * 3 + 3);  // + a held high surrogate's U+FFFD
  char* o = out.data() + start;
  const int hiByte = bigEndian_ ? 0 : 1;
  // Four units at a time where they are ASCII (read as one little-endian word: each unit's high
  // byte and the low byte's top bit are zero), else one.
  const std::uint64_t notAscii = bigEndian_ ? 0x80FF80FF80FF80FFull : 0xFF80FF80FF80FF80ull;
  const int low = bigEndian_ ? 8 : 0;
  while (i + 2 <= size) {
#if defined(__SSE2__)
    // Sixteen units at a time where they are ASCII: packed into their low bytes.
    if (!high_ && i + 32 <= size) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 16));
      if (bigEndian_) {
        a = _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8));
        b = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));
      }
      const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(-128));  // 0xFF80
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(a, b));
        o += 16;
        i += 32;
        continue;
      }
    }
#endif
    if (std::endian::native == std::endian::little && !high_ && i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      if (!(word & notAscii)) {
        o[0] = static_cast<char>(word >> low);
        o[1] = static_cast<char>(word >> (16 + low));
        o[2] = static_cast<char>(word >> (32 + low));
        o[3] = static_cast<char>(word >> (48 + low));
        o += 4;
        i += 8;
        continue;
      }
    }
    const auto u = static_cast<char16_t>(bytes[i + hiByte] << 8 | bytes[i + 1 - hiByte]);
    i += 2;
    if (u < 0x80 && !high_) {
      *o++ = static_cast<char>(u);
      continue;
    }
    std::string piece;
    Unit(u, piece);
    std::memcpy(o, piece.data(), piece.size());
    o += piece.size();
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  if (i < size) {
    haveByte_ = true;
    byte_ = bytes[i];
  }
}

void Utf16ToUtf8::Finish(std::string& out) {
  if (high_) AppendUtf8(kReplacement, out);
  high_ = 0;
  if (haveByte_) AppendUtf8(kReplacement, out);
  haveByte_ = false;
}
