#pragma once
// Texts and the 8-bit code page. Inside the program texts are UTF-16; file contents and registry
// data are bytes of the system's code page, converted only at that boundary. The code page is a
// table of 256 characters, one per byte, so a file's bytes survive a round trip unchanged. The
// platform layer installs the system's table and upper-case mapping at start-up; until then the
// built-in ones (Windows-1252 and the Unicode simple upper-case mapping) serve.
//
// Where the system's text is UTF-8 the code page is UTF-8 instead of a table. A byte that is not
// part of a valid sequence becomes the character U+DC00 + byte (a lone low surrogate, which no
// valid sequence gives) and goes back to that same byte, so every file still survives a round
// trip byte for byte.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/Types.h"

using CodePageTable = std::array<char16_t, 256>;

// Windows-1252, with the five bytes it leaves undefined mapped to U+0081, U+008D, U+008F, U+0090
// and U+009D.
const CodePageTable& Windows1252();

void SetCodePage(const CodePageTable& table);
const CodePageTable& CodePage();

// The byte for a character, or false when the code page has none.
bool CodePageByte(char16_t c, unsigned char& byte);
void SetUtf8CodePage(bool utf8);
bool CodePageIsUtf8();
Text FromCodePage(std::string_view bytes);
// Characters without a byte in the code page become '?' (in UTF-8: lone surrogates other than
// the stand-ins of single bytes).
std::string ToCodePage(const Text& text);
// Whether the code page has bytes for every character of the text, so that ToCodePage puts no
// '?' in the place of one.
bool CodePageHolds(const Text& text);
// A text the program writes into a results file or to standard output (a file's name): in the
// code page when it holds every character, else in UTF-8, so that nothing becomes '?'.
std::string ToCodePageOrUtf8(const Text& text);

// One character in, one character out: the length of a text never changes.
using CaseMapping = char16_t (*)(char16_t);
void SetUpperCaseMapping(CaseMapping upper, CaseMapping lower);
char16_t UpperChar(char16_t c);
char16_t LowerChar(char16_t c);
Text UCase(const Text& text);
Text LCase(const Text& text);
// The built-in mappings (used until the platform installs the locale's).
char16_t BuiltinUpper(char16_t c);
char16_t BuiltinLower(char16_t c);

// UTF-8 for the terminal, the toolkit and POSIX file names, whatever the code page: bytes that
// are not valid UTF-8 round-trip as above. Neither direction fails on any input.
std::string ToUtf8(const Text& text);
Text FromUtf8(std::string_view utf8);
// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::uint32_t cp, std::string& out);
// The length of the valid UTF-8 sequence at the start of [p, p + n) and its code point in cp;
// 0 when the first byte does not begin one (overlong forms and surrogates are not valid).
std::size_t DecodeUtf8(const unsigned char* p, std::size_t n, std::uint32_t& cp);
// The length of bytes without the beginning of a sequence that is cut off at their end (a
// character that bytes to come would complete).
std::size_t CompleteUtf8Length(std::string_view bytes);
// The character that stands for a byte of no valid sequence, and the way back.
constexpr char16_t kByteStandInBase = 0xDC00;
inline bool IsByteStandIn(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// Decimal text of a number, "-" for negatives, no blanks.
Text DecimalText(std::int64_t n);
// The number pattern "0000": at least four digits, leading zeros.
Text Format0000(std::int64_t n);
