// Any bytes decode without failing, and the ways of decoding agree: the whole text and its lines,
// UTF-16 turned into UTF-8 block by block at any cuts and decoded at once, and the test for valid
// UTF-8 with the decoder's stand-ins. Nothing decoded from UTF-16 holds a lone surrogate.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/Text.h"
#include "common/TextForm.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool IsPairAt(const Text& text, std::size_t i) {
  return text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
         text[i + 1] <= 0xDFFF;
}

// A stand-in of a byte, not the second half of a pair that looks like one.
bool HasStandIn(const Text& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsPairAt(text, i))
      ++i;
    else if (IsByteStandIn(text[i]))
      return true;
  }
  return false;
}

bool HasLoneSurrogate(const Text& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsPairAt(text, i)) {
      ++i;
      continue;
    }
    if (text[i] >= 0xD800 && text[i] <= 0xDFFF) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the cuts; the rest is the file.
  const unsigned cutSeed = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const Text text = DecodeText(bytes);
  Text joined;
  for (const Text& line : DecodeLines(bytes)) {
    for (char16_t c : line)
      if (c == u'\r' || c == u'\n') Finding("a line holds a line end");
    joined += line;
  }
  Text withoutEnds;
  for (char16_t c : text)
    if (c != u'\r' && c != u'\n') withoutEnds += c;
  if (joined != withoutEnds) Finding("the lines are not the text");

  if (IsValidUtf8(bytes) == HasStandIn(FromUtf8(bytes)))
    Finding("the test for UTF-8 and the decoder disagree");
  if (IsValidUtf8(bytes) && DecodeLine(bytes) != FromUtf8(bytes))
    Finding("valid UTF-8 not read so");

  for (bool big : {false, true}) {
    const Text wide = DecodeUtf16(bytes, big);
    if (HasLoneSurrogate(wide)) Finding("a lone surrogate from UTF-16");
    const std::string expected = ToUtf8(wide);
    Utf16ToUtf8 convert(big);
    std::string out;
    std::size_t at = 0;
    for (unsigned step = cutSeed % 7 + 1; at < bytes.size(); step = step * 5 % 11 + 1) {
      const std::size_t n = std::min<std::size_t>(step, bytes.size() - at);
      convert.Convert(data + 1 + at, n, out);
      at += n;
    }
    convert.Finish(out);
    if (out != expected) Finding("UTF-16 to UTF-8 in blocks differs");
    if (out.size() > Utf16ToUtf8::MaxOutput(bytes.size())) Finding("more output than promised");
    if (!IsValidUtf8(out)) Finding("UTF-8 from UTF-16 is not valid");
  }
  return 0;
}
