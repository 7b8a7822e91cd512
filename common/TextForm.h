#pragma once
// The forms a text file comes in, and how its bytes become text. Every file the program reads as
// text (a searched file, an options file) is read by these rules:
//
// - A file that begins with a byte-order mark is in that form: EF BB BF UTF-8, FF FE UTF-16
//   little-endian, FE FF UTF-16 big-endian. The mark is not part of the first line.
// - A file without a mark is read line by line: a line is UTF-8 when the whole line is valid
//   UTF-8, and in the ANSI code page when it is not (CodePage(): the system's ANSI code page on
//   Windows, Windows-1252 on Linux in every locale). One file may mix both.
// - Line ends are CR LF, a lone CR and a lone LF; in UTF-16 they are 16-bit units.
//
// To decode a whole file or buffer:
//   Text all = DecodeText(bytes);                  // the text, line ends kept as they are
//   std::vector<Text> lines = DecodeLines(bytes);  // the lines, without their ends
// To read a file in blocks, take the form of its first bytes (DetectForm), then either decode each
// line of an 8-bit form (DecodeLine, DecodeUtf8Line) or turn UTF-16 into UTF-8 block by block
// (Utf16ToUtf8), whose lines are then valid UTF-8.
//
// No function here fails on any input. In a UTF-8 line a byte of no valid sequence stands for
// itself as in FromUtf8 (kByteStandInBase + byte); in UTF-16 a lone surrogate or a last odd byte
// becomes U+FFFD, so that what is decoded can always be written as UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/Types.h"

enum class TextForm : std::uint8_t {
  Plain,     // no mark: each line UTF-8 or ANSI
  Utf8Mark,  // UTF-8 with a mark: every line UTF-8
  Utf16LE,   // UTF-16 little-endian with a mark
  Utf16BE,   // UTF-16 big-endian with a mark
};

struct FormStart {
  TextForm form = TextForm::Plain;
  std::size_t markLength = 0;  // bytes of the mark, to be skipped
};

// The form of a file whose first bytes are head (up to three of them are looked at; a file
// shorter than a mark has none).
FormStart DetectForm(std::string_view head);
inline bool IsUtf16(TextForm form) {
  return form == TextForm::Utf16LE || form == TextForm::Utf16BE;
}

// Whether all of bytes is valid UTF-8 (overlong forms, surrogates and code points beyond
// U+10FFFF are not). One pass: an ASCII byte is looked at once.
bool IsValidUtf8(std::string_view bytes);

// One line of an 8-bit form, without its line end: UTF-8 when valid, else the ANSI code page.
Text DecodeLine(std::string_view bytes);
// One line of the UTF-8 form with a mark: UTF-8 whatever it holds.
Text DecodeUtf8Line(std::string_view bytes);
// Bytes of the ANSI code page, one character per byte.
Text DecodeAnsi(std::string_view bytes);
// Whether a line of an 8-bit form is read as UTF-8 (rather than ANSI) in a file of that form.
inline bool ReadsAsUtf8(std::string_view line, TextForm form) {
  return form != TextForm::Plain || IsValidUtf8(line);
}

// UTF-16 code units, two bytes each (a last odd byte becomes U+FFFD).
Text DecodeUtf16(std::string_view bytes, bool bigEndian);

// A whole file or buffer: its mark is taken away and its lines decoded by the rules above, with
// their line ends kept as the characters CR and LF.
Text DecodeText(std::string_view bytes);
// A whole file or buffer cut into lines at CR LF, lone CR and lone LF, without the ends. A last
// line not followed by a line end is a line when it is not empty.
std::vector<Text> DecodeLines(std::string_view bytes);

// UTF-16 turned into UTF-8 as it is read, block by block: a code unit or a surrogate pair cut by
// the end of a block is completed by the next. CR and LF units become the bytes CR and LF, so the
// lines are the same lines; every line of the output is valid UTF-8.
class Utf16ToUtf8 {
 public:
  explicit Utf16ToUtf8(bool bigEndian) : bigEndian_(bigEndian) {}
  // Appends the UTF-8 of bytes to out.
  void Convert(const std::uint8_t* bytes, std::size_t size, std::string& out);
  // At the end of the input: what is still held (an odd byte, a lone high surrogate).
  void Finish(std::string& out);
  // The most bytes of output that size bytes of input can give (Finish included).
  static std::size_t MaxOutput(std::size_t size) { return size / 2 * 3 + 6; }

 private:
  void Unit(char16_t unit, std::string& out);
  bool bigEndian_;
  bool haveByte_ = false;
  std::uint8_t byte_ = 0;
  char16_t high_ = 0;  // a high surrogate waiting for its low one, or 0
};
