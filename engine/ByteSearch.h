#pragma once
// Finding the search text and line ends in blocks of bytes of the code page, with the widest
// vector instructions the processor offers (chosen once at run time) and a plain fallback.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/Text.h"
#include "common/Types.h"

constexpr std::size_t kNotFound = SIZE_MAX;

// How a candidate's byte at one place of the search text is tested: equal to one byte, equal
// after or-ing a one-bit mask (a pair of bytes that differ in that bit, like a and A), or equal
// to one of up to four bytes.
enum class ByteTest : std::uint8_t { Equal, OrEqual, AnyOf4, None };

struct PlaceTest {
  ByteTest kind = ByteTest::None;
  std::uint8_t orMask = 0;
  std::uint8_t bytes[4] = {0, 0, 0, 0};
};

// What the vector kernels read. Every byte stands for its class: the lowest byte whose
// character is equal (or equal in upper case) to it; CR and LF are classes of their own that no
// search text holds, because they end lines.
struct NeedleData {
  const std::uint8_t* bytes = nullptr;  // the search text, each character as its class
  std::size_t length = 0;
  bool exact = true;                   // each place has a single byte: compare bytes directly
  const std::uint8_t* fold = nullptr;  // byte -> class
  // The two places whose bytes are rarest in text, tested before the whole text is compared.
  std::size_t place1 = 0, place2 = 0;
  PlaceTest test1, test2;
  const bool* accept1 = nullptr;  // byte -> passes test1
  const bool* accept2 = nullptr;
};

using FindKernel = std::size_t (*)(const NeedleData&, const std::uint8_t*, std::size_t,
                                   std::size_t);

// The search text turned into bytes, with every byte that matches each of its characters.
class Needle {
 public:
  // caseSensitive: characters must be equal code for code; otherwise their upper case
  // (UpperChar) must be equal. The needle is built for both forms a line of a file without a
  // mark can take (common/TextForm.h): UTF-8, whose characters are those of the decoded bytes,
  // and the ANSI code page. Find gives the first place where either form finds the text; the
  // occurrences of a line are counted with the needle of its form (ForLine).
  Needle(const Text& target, bool caseSensitive);
  Needle(const Needle&) = delete;
  Needle& operator=(const Needle&) = delete;

  // The needle of one form: UTF-8 (a file with a mark, or UTF-16 read as UTF-8) or ANSI. Its
  // ForLine is itself.
  const Needle& Form(bool utf8) const {
    const Needle* form = utf8 ? utf8Form_.get() : ansiForm_.get();
    return form ? *form : *this;
  }
  // Whether a line's form must be known to count its occurrences: the two forms find different
  // things. Otherwise the form matters only to positions beyond 32766.
  bool FormsDiffer() const { return formsDiffer_; }
  // Whether the needle reads lines by their form (the needle of a file without a mark); else it
  // reads them as UTF-8 (ReadsUtf8) or as ANSI.
  bool PerLine() const { return perLine_; }
  bool ReadsUtf8() const { return utf8_; }

  // False when no line can hold the text: it is empty, holds a CR or an LF, or holds a
  // character that no byte of the code page gives.
  bool Possible() const { return possible_; }
  // The most bytes an occurrence takes. In UTF-8 a character and its upper case may differ in
  // length, so occurrences of one text can differ too.
  std::size_t Length() const {
    if (perLine_) return std::max(Form(true).Length(), Form(false).Length());
    return decoded_ ? maxLength_ : data_.length;
  }
  // Start of the first occurrence that lies wholly within [from, to) of data, or kNotFound.
  std::size_t Find(const std::uint8_t* data, std::size_t from, std::size_t to) const {
    std::size_t length;
    return Find(data, from, to, length);
  }
  // The same, with the occurrence's length in bytes.
  std::size_t Find(const std::uint8_t* data, std::size_t from, std::size_t to,
                   std::size_t& length) const {
    if (!possible_) return kNotFound;
    if (perLine_) return FindEither(data, from, to, length);
    if (decoded_) return FindDecoded(data, from, to, length);
    length = data_.length;
    return kernel_(data_, data, from, to);
  }

 private:
  // A part of a decoded text's needle, searched as bytes; not counted as a needle built.
  struct Part {};
  Needle(const Text& target, const CodePageTable& page, bool caseSensitive, Part);
  // The needle of the UTF-8 form; not counted as a needle built either.
  struct Utf8Part {};
  Needle(const Text& target, bool caseSensitive, Utf8Part);
  // The text as bytes of a code page of one byte per character, each byte standing for its
  // character in page.
  void BuildBytes(const Text& target, const CodePageTable& page, bool caseSensitive);
  // The text in UTF-8: a byte search where that is exact, else the characters decoded.
  void BuildUtf8(const Text& target, bool caseSensitive);
  std::size_t FindEither(const std::uint8_t* data, std::size_t from, std::size_t to,
                         std::size_t& length) const;
  void BuildShared(const Text& target, bool caseSensitive);
  std::size_t FindShared(const std::uint8_t* data, std::size_t from, std::size_t to,
                         std::size_t& length) const;
  // Whether the byte needle's text lies at at, wholly before to.
  bool BytesAt(const std::uint8_t* data, std::size_t at, std::size_t to) const;
  // Whether a decoded occurrence has its anchor at anchor, none of it outside [from, to).
  bool OccurrenceAt(const std::uint8_t* data, std::size_t from, std::size_t to, std::size_t anchor,
                    std::size_t& start, std::size_t& length) const;
  std::size_t FindDecoded(const std::uint8_t* data, std::size_t from, std::size_t to,
                          std::size_t& length) const;
  std::size_t FindProjected(const std::uint8_t* data, std::size_t from, std::size_t to,
                            std::size_t& length) const;
  class AnchorBytes;
  bool IsCharacter(std::size_t i, const std::uint8_t* data, std::size_t at, std::size_t end) const;
  bool MatchesFrom(const std::uint8_t* data, std::size_t at, std::size_t to,
                   std::size_t& end) const;
  bool MatchesBefore(const std::uint8_t* data, std::size_t from, std::size_t& at) const;

  bool possible_ = false;
  // The needle of a file without a mark: one needle for each form, or only the UTF-8 one
  // where ANSI cannot find the text or finds it only where UTF-8 does.
  bool perLine_ = false;
  bool formsDiffer_ = false;
  bool single_ = false;  // the UTF-8 needle finds every candidate
  // Or: a run of ASCII characters that only ASCII bytes match in both forms, searched once as
  // bytes; each form is then compared around each place found. runStart_ characters (one byte
  // each in ANSI) come before it; in UTF-8 they take runBytes_ bytes, or at most that many when
  // the UTF-8 needle is decoded.
  std::unique_ptr<Needle> shared_;
  std::size_t runStart_ = 0, runBytes_ = 0;
  bool utf8_ = false;
  std::unique_ptr<Needle> utf8Form_, ansiForm_;
  // Decoded UTF-8: the text's characters by their keys (upper case, unless case counts), one
  // or two code units each; the anchor, the character from which an occurrence is compared
  // forwards and backwards, found by its bytes at one place or by a run searched as bytes.
  bool decoded_ = false;
  bool caseSensitive_ = true;
  struct Character {
    char16_t units[2];
    bool pair;
  };
  std::vector<Character> characters_;
  std::size_t anchor_ = 0;
  std::size_t anchorOffset_ = 0;  // the place in the anchor character whose bytes are looked for
  std::unique_ptr<Needle> run_;   // or: characters only ASCII matches, from the anchor on
  // Or: every character in its ASCII forms, searched as bytes; the anchor's bytes then begin
  // the other forms.
  std::unique_ptr<Needle> projection_;
  std::vector<std::uint8_t> anchorBytes_;
  std::array<bool, 256> anchorByte_{};
  std::size_t maxLength_ = 0;
  std::basic_string<std::uint8_t> bytes_;
  std::array<std::uint8_t, 256> fold_{};
  std::array<bool, 256> accept1_{}, accept2_{};
  NeedleData data_;
  FindKernel kernel_ = nullptr;
};

// The first byte of [begin, end) that is a CR or an LF, or nullptr.
const std::uint8_t* FindLineEnd(const std::uint8_t* begin, const std::uint8_t* end);
// The last byte of [begin, end) that is a CR or an LF, or nullptr.
const std::uint8_t* FindLastLineEnd(const std::uint8_t* begin, const std::uint8_t* end);
// How many line ends [begin, end) holds: every LF, and every CR that no LF follows within the
// range (a CR LF is one line end).
std::size_t CountLineEnds(const std::uint8_t* begin, const std::uint8_t* end);

// How many needles were built so far: one per run, whatever the number of files.
std::uint64_t NeedlesBuilt();

// Which instructions the kernels use: "avx2", "sse2" or "plain".
const char* ByteSearchInstructions();
// Tests: restrict the kernels to "sse2" or "plain" (nullptr: the best available again).
void ForceByteSearchInstructions(const char* name);
