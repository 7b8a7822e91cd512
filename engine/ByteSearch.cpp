#include "engine/ByteSearch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "common/Text.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define TOLVA_X86_VECTORS 1
#include <immintrin.h>
#endif

namespace {

// The plain kernels: no vector instructions, for processors without them.
namespace plain {

std::size_t FindText(const NeedleData& n, const std::uint8_t* d, std::size_t from, std::size_t to) {
  if (to < from || to - from < n.length) return kNotFound;
  const std::size_t last = to - n.length;
  for (std::size_t j = from; j <= last; ++j) {
    if (!n.accept1[d[j + n.place1]] || !n.accept2[d[j + n.place2]]) continue;
    bool whole = true;
    for (std::size_t i = 0; i < n.length && whole; ++i) whole = n.fold[d[j + i]] == n.bytes[i];
    if (whole) return j;
  }
  return kNotFound;
}

const std::uint8_t* FirstLineEnd(const std::uint8_t* b, const std::uint8_t* e) {
  for (; b < e; ++b)
    if (*b == '\r' || *b == '\n') return b;
  return nullptr;
}

const std::uint8_t* LastLineEnd(const std::uint8_t* b, const std::uint8_t* e) {
  while (e > b)
    if (*--e == '\r' || *e == '\n') return e;
  return nullptr;
}

std::size_t LineEnds(const std::uint8_t* b, const std::uint8_t* e) {
  std::size_t n = 0;
  for (const std::uint8_t* p = b; p < e; ++p)
    n += *p == '\n' || (*p == '\r' && (p + 1 == e || p[1] != '\n'));
  return n;
}

}  // namespace plain

struct Kernels {
  FindKernel find[6];  // by the kind of place tests
  const std::uint8_t* (*firstLineEnd)(const std::uint8_t*, const std::uint8_t*);
  const std::uint8_t* (*lastLineEnd)(const std::uint8_t*, const std::uint8_t*);
  std::size_t (*countLineEnds)(const std::uint8_t*, const std::uint8_t*);
};

const Kernels kPlain = {{&plain::FindText, &plain::FindText, &plain::FindText, &plain::FindText,
                         &plain::FindText, &plain::FindText},
                        &plain::FirstLineEnd,
                        &plain::LastLineEnd,
                        &plain::LineEnds};

#ifdef TOLVA_X86_VECTORS

namespace sse2 {
#define TOLVA_TARGET
struct V {
  using T = __m128i;
  using Mask = std::uint32_t;
  static constexpr std::size_t kWidth = 16;
  static T Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const T*>(p)); }
  static T Set1(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  static T Eq(T a, T b) { return _mm_cmpeq_epi8(a, b); }
  static T Or(T a, T b) { return _mm_or_si128(a, b); }
  static T And(T a, T b) { return _mm_and_si128(a, b); }
  static T AndNot(T a, T b) { return _mm_andnot_si128(a, b); }  // b and not a
  static T Sub(T a, T b) { return _mm_sub_epi8(a, b); }
  static T Zero() { return _mm_setzero_si128(); }
  static T Ones() { return _mm_set1_epi8(-1); }
  static Mask MaskOf(T a) { return static_cast<Mask>(_mm_movemask_epi8(a)); }
  static std::size_t SumBytes(T a) {
    T s = _mm_sad_epu8(a, Zero());
    return static_cast<std::size_t>(_mm_cvtsi128_si32(s)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
  }
};
#include "engine/ByteSearchKernels.inc"
#undef TOLVA_TARGET
}  // namespace sse2

// Compiled for AVX2 function by function (both g++ and clang take the attribute; clang does not
// take a target pragma for the intrinsics), and chosen only where the processor has it.
namespace avx2 {
#define TOLVA_TARGET __attribute__((target("avx2")))
struct V {
  using T = __m256i;
  using Mask = std::uint32_t;
  static constexpr std::size_t kWidth = 32;
  TOLVA_TARGET static T Load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const T*>(p));
  }
  TOLVA_TARGET static T Set1(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
  TOLVA_TARGET static T Eq(T a, T b) { return _mm256_cmpeq_epi8(a, b); }
  TOLVA_TARGET static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  TOLVA_TARGET static T And(T a, T b) { return _mm256_and_si256(a, b); }
  TOLVA_TARGET static T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }
  TOLVA_TARGET static T Sub(T a, T b) { return _mm256_sub_epi8(a, b); }
  TOLVA_TARGET static T Zero() { return _mm256_setzero_si256(); }
  TOLVA_TARGET static T Ones() { return _mm256_set1_epi8(-1); }
  TOLVA_TARGET static Mask MaskOf(T a) { return static_cast<Mask>(_mm256_movemask_epi8(a)); }
  TOLVA_TARGET static std::size_t SumBytes(T a) {
    T s = _mm256_sad_epu8(a, Zero());
    __m128i t = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    return static_cast<std::size_t>(_mm_cvtsi128_si64(t)) +
           static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_srli_si128(t, 8)));
  }
};
#include "engine/ByteSearchKernels.inc"
#undef TOLVA_TARGET
}  // namespace avx2

#endif

const Kernels* Best() {
#ifdef TOLVA_X86_VECTORS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return &avx2::kKernels;
  return &sse2::kKernels;
#else
  return &kPlain;
#endif
}

const Kernels* gKernels = Best();
std::atomic<std::uint64_t> gNeedlesBuilt{0};

const char* gKernelName =
#ifdef TOLVA_X86_VECTORS
    gKernels == &avx2::kKernels ? "avx2" : "sse2";
#else
    "plain";
#endif

// How common a byte is in text, from 0 (never seen) to 255 (the space): the search tests the
// two places of the search text whose bytes are least common first.
std::uint8_t Commonness(std::uint8_t b) {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = i < 0x80 ? 20 : 5;
    const char* lower = "etaoinshrdlcumwfgypbvkjxqz";  // most common first
    for (int i = 0; lower[i]; ++i) {
      std::uint8_t f = static_cast<std::uint8_t>(230 - i * 7);
      t[static_cast<std::uint8_t>(lower[i])] = f;
      t[static_cast<std::uint8_t>(lower[i] - 32)] = static_cast<std::uint8_t>(f / 4);
    }
    for (int c = '0'; c <= '9'; ++c) t[c] = 60;
    for (char c : std::string(".,;:-'\"()")) t[static_cast<std::uint8_t>(c)] = 70;
    t[' '] = 255;
    t['\n'] = 80;
    t['\t'] = 50;
    t[0] = 10;
    return t;
  }();
  return table[b];
}

}  // namespace

// Built once per run, in time and memory linear in the search text: every table is indexed by
// byte or by character, never by a pair of them.
namespace {

const CodePageTable& Utf8BytePage();

// Whether the text is found by the same bytes in both forms: ASCII characters that no other
// character matches, in UTF-8 or in the code page.
bool SameInBothForms(const Text& target, bool caseSensitive, const CodePageTable& page) {
  if (!std::all_of(target.begin(), target.end(), [](char16_t c) { return c < 0x80; })) return false;
  if (caseSensitive) return true;
  std::array<bool, 128> shared{};  // ASCII upper cases that other characters have too
  for (std::uint32_t u = 0x80; u < 0x10000; ++u) {
    const char16_t key = UpperChar(static_cast<char16_t>(u));
    if (key < 0x80) shared[key] = true;
  }
  for (int b = 0x80; b < 256; ++b) {
    const char16_t key = UpperChar(page[b]);
    if (key < 0x80) shared[key] = true;
  }
  return std::none_of(target.begin(), target.end(),
                      [&](char16_t c) { return shared[UpperChar(c)]; });
}

}  // namespace

Needle::Needle(const Text& target, bool caseSensitive) {
  ++gNeedlesBuilt;
  perLine_ = true;
  if (SameInBothForms(target, caseSensitive, CodePage())) {
    // One byte search serves both; each form has its own only so that positions count right.
    utf8Form_.reset(new Needle(target, Utf8BytePage(), caseSensitive, Part{}));
    utf8Form_->utf8_ = true;
    ansiForm_.reset(new Needle(target, CodePage(), caseSensitive, Part{}));
    possible_ = utf8Form_->possible_;
    single_ = true;
    return;
  }
  utf8Form_.reset(new Needle(target, caseSensitive, Utf8Part{}));
  ansiForm_.reset(new Needle(target, CodePage(), caseSensitive, Part{}));
  const Needle& utf8 = *utf8Form_;
  const Needle& ansi = *ansiForm_;
  possible_ = utf8.possible_ || ansi.possible_;
  // Where ANSI finds the text only in ASCII bytes, UTF-8 finds it there too (ASCII is itself in
  // both forms): the UTF-8 needle finds every candidate. Where moreover UTF-8 too finds only
  // ASCII bytes, both count the same in every line.
  const bool ansiOnlyAscii =
      !ansi.possible_ || std::none_of(ansi.bytes_.begin(), ansi.bytes_.end(), [&](std::uint8_t c) {
        for (int b = 0x80; b < 256; ++b)
          if (ansi.fold_[b] == c) return true;
        return false;
      });
  const bool utf8OnlyAscii =
      utf8.possible_ && !utf8.decoded_ &&
      std::none_of(utf8.bytes_.begin(), utf8.bytes_.end(), [&](std::uint8_t c) {
        for (int b = 0x80; b < 256; ++b)
          if (utf8.fold_[b] == c) return true;
        return false;
      });
  if (!ansi.possible_) {
    formsDiffer_ = utf8.possible_;
    // Form(false) must find nothing, where *this would find the UTF-8 occurrences.
    ansiForm_.reset(new Needle(Text(), CodePage(), caseSensitive, Part{}));
  } else {
    formsDiffer_ = !(ansiOnlyAscii && utf8OnlyAscii);
  }
  single_ = ansiOnlyAscii && utf8.possible_;
  if (!single_ && utf8.possible_ && ansi.possible_) BuildShared(target, caseSensitive);
}

void Needle::BuildShared(const Text& target, bool caseSensitive) {
  const Needle& utf8 = *utf8Form_;
  const Needle& ansi = *ansiForm_;
  // Whether only ASCII bytes fold to the class c of a byte needle.
  auto onlyAscii = [](const Needle& n, std::uint8_t c) {
    for (int b = 0x80; b < 256; ++b)
      if (n.fold_[b] == c) return false;
    return true;
  };
  // ANSI has no pairs of code units: a unit of the text is a character and a byte.
  auto shared = [&](std::size_t i) { return target[i] < 0x80 && onlyAscii(ansi, ansi.bytes_[i]); };
  std::size_t start = 0, length = 0;
  if (utf8.decoded_) {
    // The run the UTF-8 needle searches, when ANSI too finds it only in its ASCII bytes; every
    // character before it takes at most three bytes in UTF-8.
    if (!utf8.run_) return;
    start = utf8.anchor_;
    length = utf8.run_->data_.length;
    for (std::size_t i = start; i < start + length; ++i)
      if (!shared(i)) return;
    runBytes_ = 3 * start;
  } else {
    // The longest run of ASCII characters that no other byte matches in either form; the UTF-8
    // bytes before it are counted as it is looked for. A short run finds too many places.
    std::size_t offset = 0, current = 0, currentBytes = 0;
    for (std::size_t i = 0; i < target.size(); ++i) {
      if (offset >= utf8.bytes_.size()) return;
      if (shared(i) && onlyAscii(utf8, utf8.bytes_[offset])) {
        if (current++ == 0) currentBytes = offset;
        if (current > length) {
          length = current;
          start = i + 1 - current;
          runBytes_ = currentBytes;
        }
      } else {
        current = 0;
      }
      offset += ToUtf8(Text(1, target[i])).size();
    }
    if (offset != utf8.bytes_.size() || length < 3) return;
  }
  shared_.reset(new Needle(target.substr(start, length), Utf8BytePage(), caseSensitive, Part{}));
  runStart_ = start;
  if (!shared_->possible_) shared_.reset();
}

Needle::Needle(const Text& target, const CodePageTable& page, bool caseSensitive, Part) {
  BuildBytes(target, page, caseSensitive);
}

Needle::Needle(const Text& target, bool caseSensitive, Utf8Part) {
  utf8_ = true;
  BuildUtf8(target, caseSensitive);
}

namespace {

// The earlier of a UTF-8 occurrence and an ANSI one (kNotFound: none), the longer at the same
// start.
std::size_t Earlier(std::size_t at, std::size_t& length, std::size_t ansiAt,
                    std::size_t ansiLength) {
  if (ansiAt == kNotFound || (at != kNotFound && ansiAt > at)) return at;
  if (ansiAt == at) {
    length = std::max(length, ansiLength);
    return at;
  }
  length = ansiLength;
  return ansiAt;
}

}  // namespace

std::size_t Needle::FindEither(const std::uint8_t* data, std::size_t from, std::size_t to,
                               std::size_t& length) const {
  if (shared_) return FindShared(data, from, to, length);
  const Needle& utf8 = *utf8Form_;
  const std::size_t at = utf8.Find(data, from, to, length);
  if (single_) return at;
  // An ANSI occurrence before the UTF-8 one, looked for only as far as that one: every byte is
  // searched once by each form.
  const Needle& ansi = *ansiForm_;
  const std::size_t until = at == kNotFound ? to : std::min(to, at + ansi.Length());
  std::size_t ansiLength;
  const std::size_t ansiAt = ansi.Find(data, from, until, ansiLength);
  return Earlier(at, length, ansiAt, ansiLength);
}

// The run both forms share, searched once: at each place the ANSI occurrence, until one is
// found, and the UTF-8 one are compared. The places come in the order of the ANSI starts and of
// the UTF-8 anchors, as the needles of the forms would find them.
std::size_t Needle::FindShared(const std::uint8_t* data, std::size_t from, std::size_t to,
                               std::size_t& length) const {
  const Needle& utf8 = *utf8Form_;
  const Needle& ansi = *ansiForm_;
  std::size_t at = kNotFound, ansiAt = kNotFound;
  for (std::size_t scan = from + runStart_; scan < to;) {
    const std::size_t q = shared_->Find(data, scan, to);
    if (q == kNotFound) break;
    // A UTF-8 occurrence from here on begins after the ANSI one.
    if (ansiAt != kNotFound && q > ansiAt + runBytes_) break;
    if (ansiAt == kNotFound && ansi.BytesAt(data, q - runStart_, to)) ansiAt = q - runStart_;
    std::size_t start;
    if (utf8.decoded_) {
      if (utf8.OccurrenceAt(data, from, to, q, start, length)) {
        at = start;
        break;
      }
    } else if (q - from >= runBytes_ && utf8.BytesAt(data, q - runBytes_, to)) {
      at = q - runBytes_;
      length = utf8.data_.length;
      break;
    }
    scan = q + 1;
  }
  return Earlier(at, length, ansiAt, ansi.data_.length);
}

bool Needle::BytesAt(const std::uint8_t* data, std::size_t at, std::size_t to) const {
  if (at > to || to - at < data_.length) return false;
  for (std::size_t i = 0; i < data_.length; ++i)
    if (fold_[data[at + i]] != bytes_[i]) return false;
  return true;
}

void Needle::BuildBytes(const Text& target, const CodePageTable& page, bool caseSensitive) {
  auto key = [&](char16_t c) { return caseSensitive ? c : UpperChar(c); };
  // The class of a byte is the lowest byte with the same key; CR and LF stand alone, because
  // they end lines and never belong to one.
  auto endsLines = [](int b) { return b == '\r' || b == '\n'; };
  std::vector<std::int16_t> classOfKey(65536, -1);
  std::array<unsigned, 256> members{}, commonness{};
  for (int b = 0; b < 256; ++b) {
    fold_[b] = static_cast<std::uint8_t>(b);
    if (endsLines(b)) continue;
    std::int16_t& c = classOfKey[key(page[b])];
    if (c < 0) c = static_cast<std::int16_t>(b);
    fold_[b] = static_cast<std::uint8_t>(c);
    ++members[c];
    commonness[c] += Commonness(static_cast<std::uint8_t>(b));
  }
  bytes_.reserve(target.size());
  for (char16_t ch : target) {
    const std::int16_t c = classOfKey[key(ch)];
    if (c < 0) {  // no byte gives this character: never found
      bytes_.clear();
      return;
    }
    bytes_.push_back(static_cast<std::uint8_t>(c));
  }
  if (bytes_.empty()) return;
  possible_ = true;

  data_.bytes = bytes_.data();
  data_.length = bytes_.size();
  data_.fold = fold_.data();
  data_.exact =
      std::all_of(bytes_.begin(), bytes_.end(), [&](std::uint8_t c) { return members[c] == 1; });

  // The two rarest places (the first of equals) among those with at most four bytes, or among
  // all when there are none such.
  bool vectors =
      std::any_of(bytes_.begin(), bytes_.end(), [&](std::uint8_t c) { return members[c] <= 4; });
  std::size_t first = kNotFound, second = kNotFound;
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    const unsigned r = commonness[bytes_[i]];
    if (vectors && members[bytes_[i]] > 4) continue;
    if (first == kNotFound || r < commonness[bytes_[first]]) {
      second = first;
      first = i;
    } else if (second == kNotFound || r < commonness[bytes_[second]]) {
      second = i;
    }
  }
  data_.place1 = first;
  data_.place2 = second == kNotFound ? first : second;
  // Every byte that matches the character at a place.
  auto variantsAt = [&](std::size_t place) {
    std::vector<std::uint8_t> v;
    for (int b = 0; b < 256; ++b)
      if (!endsLines(b) && fold_[b] == bytes_[place]) v.push_back(static_cast<std::uint8_t>(b));
    return v;
  };
  for (std::uint8_t b : variantsAt(data_.place1)) accept1_[b] = true;
  for (std::uint8_t b : variantsAt(data_.place2)) accept2_[b] = true;
  data_.accept1 = accept1_.data();
  data_.accept2 = accept2_.data();

  auto describe = [&](std::size_t place) {
    PlaceTest t;
    const std::vector<std::uint8_t> v = variantsAt(place);
    for (int i = 0; i < 4; ++i) t.bytes[i] = v[std::min<std::size_t>(i, v.size() - 1)];
    std::uint8_t diff = v.size() == 2 ? v[0] ^ v[1] : 0;
    if (v.size() == 1) {
      t.kind = ByteTest::Equal;
    } else if (v.size() == 2 && (diff & (diff - 1)) == 0) {
      t.kind = ByteTest::OrEqual;
      t.orMask = diff;
      t.bytes[0] = v[0] | diff;
    } else {
      t.kind = ByteTest::AnyOf4;
    }
    return t;
  };
  data_.test1 = describe(data_.place1);
  data_.test2 = describe(data_.place2);
  // Both places are tested the same way: the simpler one is written in the other's terms.
  auto widen = [&](PlaceTest& t, ByteTest to, std::size_t place) {
    if (t.kind == to) return;
    const std::vector<std::uint8_t> v = variantsAt(place);
    if (to == ByteTest::OrEqual) {  // a single byte: or-ing nothing
      t.kind = ByteTest::OrEqual;
      t.orMask = 0;
      t.bytes[0] = v[0];
    } else {
      t.kind = ByteTest::AnyOf4;
      for (int i = 0; i < 4; ++i) t.bytes[i] = v[std::min<std::size_t>(i, v.size() - 1)];
    }
  };
  ByteTest kind = std::max(data_.test1.kind, data_.test2.kind);
  widen(data_.test1, kind, data_.place1);
  widen(data_.test2, kind, data_.place2);

  int index = (kind == ByteTest::Equal     ? 0
               : kind == ByteTest::OrEqual ? 2
                                           : 4) +
              (data_.length == 1 ? 1 : 0);
  kernel_ = vectors ? gKernels->find[index] : kPlain.find[0];
}

namespace {

// ASCII as itself and every other byte as its stand-in: UTF-8 searched byte for byte.
const CodePageTable& Utf8BytePage() {
  static const CodePageTable page = [] {
    CodePageTable t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<char16_t>(b < 0x80 ? b : kByteStandInBase + b);
    return t;
  }();
  return page;
}

bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// In UTF-8 text the bytes that begin characters beyond ASCII are far more common than any one
// byte that continues them.
unsigned Utf8Commonness(std::uint8_t b) {
  if (b < 0x80) return Commonness(b);
  return b >= 0xC2 && b <= 0xF4 ? 40 : 5;
}

// Whether a character of the decoded bytes begins at at: every byte that continues no sequence
// does, and so does a continuation byte that no valid sequence before it takes (a stand-in).
bool BeginsCharacter(const std::uint8_t* data, std::size_t at, std::size_t to) {
  if (!IsContinuation(data[at])) return true;
  for (std::size_t n = 1; n <= 3 && n <= at; ++n) {
    if (IsContinuation(data[at - n])) continue;
    std::uint32_t cp;
    return DecodeUtf8(data + at - n, to - (at - n), cp) <= n;
  }
  return true;
}

// Where the character that ends right before at begins (at begins a character).
std::size_t CharacterBefore(const std::uint8_t* data, std::size_t at) {
  for (std::size_t n = 1; n <= 4 && n <= at; ++n) {
    const std::uint8_t b = data[at - n];
    if (IsContinuation(b)) continue;
    std::uint32_t cp;
    if (DecodeUtf8(data + at - n, n, cp) == n) return at - n;
    break;
  }
  return at - 1;  // a byte of no valid sequence
}

// The character at at, decoded from at most to - at bytes: its length, and its code units.
std::size_t CharacterAt(const std::uint8_t* data, std::size_t at, std::size_t to, char16_t units[2],
                        bool& pair) {
  std::uint32_t cp;
  const std::size_t length = DecodeUtf8(data + at, to - at, cp);
  pair = false;
  if (length == 0) {
    units[0] = static_cast<char16_t>(kByteStandInBase + data[at]);
    return 1;
  }
  if (cp >= 0x10000) {
    pair = true;
    cp -= 0x10000;
    units[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    units[0] = static_cast<char16_t>(cp);
  }
  return length;
}

}  // namespace

void Needle::BuildUtf8(const Text& target, bool caseSensitive) {
  caseSensitive_ = caseSensitive;
  auto key = [&](char16_t c) { return caseSensitive ? c : UpperChar(c); };
  // Every character whose key is that of a character of the text; the decoded bytes give no
  // lone surrogate but a byte's stand-in, so such a character is never found.
  std::vector<Character> characters;
  bool standIns = false;
  for (std::size_t i = 0; i < target.size(); ++i) {
    const char16_t c = target[i];
    if (c == u'\r' || c == u'\n') return;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < target.size() && target[i + 1] >= 0xDC00 &&
        target[i + 1] <= 0xDFFF) {
      characters.push_back({{c, target[i + 1]}, true});
      ++i;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF && !IsByteStandIn(c)) return;
    standIns = standIns || IsByteStandIn(c);
    characters.push_back({{key(c), 0}, false});
  }
  if (characters.empty()) return;
  // The characters that share each key, once for the whole text.
  std::vector<std::vector<char16_t>> sharing;
  std::vector<std::int32_t> slot(65536, -1);
  for (const Character& ch : characters)
    if (!ch.pair && slot[ch.units[0]] < 0) {
      slot[ch.units[0]] = static_cast<std::int32_t>(sharing.size());
      sharing.emplace_back();
    }
  if (!caseSensitive) {
    for (std::uint32_t u = 0; u < 65536; ++u) {
      const char16_t c = static_cast<char16_t>(u);
      if (c >= 0xD800 && c <= 0xDFFF && !IsByteStandIn(c)) continue;
      const std::int32_t at = slot[key(c)];
      if (at >= 0) sharing[at].push_back(c);
    }
  } else {
    for (const Character& ch : characters)
      if (!ch.pair && sharing[slot[ch.units[0]]].empty())
        sharing[slot[ch.units[0]]].push_back(ch.units[0]);
  }
  auto variants = [&](const Character& ch) -> const std::vector<char16_t>& {
    return sharing[slot[ch.units[0]]];
  };
  for (const Character& ch : characters)
    if (!ch.pair && variants(ch).empty()) return;  // no character has this upper case

  // Where only ASCII matches ASCII, or case counts and every character is one of its own, the
  // bytes are searched as they are: UTF-8 never begins a character inside another.
  const bool ascii = std::all_of(characters.begin(), characters.end(), [&](const Character& ch) {
    if (ch.pair) return false;
    const auto& v = variants(ch);
    return std::all_of(v.begin(), v.end(), [](char16_t c) { return c < 0x80; });
  });
  if (ascii || (caseSensitive && !standIns)) {
    std::string bytes = ToUtf8(target);
    Text asBytes(bytes.size(), u'\0');
    const CodePageTable& page = Utf8BytePage();
    for (std::size_t i = 0; i < bytes.size(); ++i)
      asBytes[i] = page[static_cast<std::uint8_t>(bytes[i])];
    BuildBytes(asBytes, page, caseSensitive);
    return;
  }

  // The characters decoded around an anchor, looked for first: the longest run of characters
  // that only ASCII matches, searched as bytes, when it holds two or more; else the bytes at one
  // place of one character, the rarest such set. What the bytes of a character can be is worked
  // out once per key, not per character, so that a long text costs time in proportion to its
  // length.
  decoded_ = true;
  struct Encodings {
    std::size_t shortest = 4, longest = 0;
    std::array<std::array<bool, 256>, 4> at{};  // the bytes at each place of the character
  };
  auto add = [](Encodings& e, const std::string& bytes) {
    e.shortest = std::min(e.shortest, bytes.size());
    e.longest = std::max(e.longest, bytes.size());
    for (std::size_t o = 0; o < bytes.size(); ++o)
      e.at[o][static_cast<std::uint8_t>(bytes[o])] = true;
  };
  std::vector<Encodings> ofSlot(sharing.size());
  for (std::size_t k = 0; k < sharing.size(); ++k)
    for (char16_t c : sharing[k]) add(ofSlot[k], ToUtf8(Text(1, c)));
  auto onlyAscii = [](const Encodings& e) {
    if (e.longest != 1) return false;
    for (int b = 0x80; b < 256; ++b)
      if (e.at[0][b]) return false;
    return true;
  };
  std::size_t runStart = 0, runLength = 0, current = 0;
  unsigned best = ~0u;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    Encodings pair;
    if (characters[i].pair) add(pair, ToUtf8(Text(characters[i].units, 2)));
    const Encodings& e = characters[i].pair ? pair : ofSlot[slot[characters[i].units[0]]];
    maxLength_ += e.longest;
    current = !characters[i].pair && onlyAscii(e) ? current + 1 : 0;
    if (current > runLength) {
      runLength = current;
      runStart = i + 1 - current;
    }
    // Inside a character only where every form of it has the same length.
    const std::size_t places = e.shortest == e.longest ? e.longest : 1;
    for (std::size_t o = 0; o < places; ++o) {
      unsigned rarity = 0;
      for (int b = 0; b < 256; ++b)
        if (e.at[o][b]) rarity += 1 + Utf8Commonness(static_cast<std::uint8_t>(b));
      if (rarity < best) {
        best = rarity;
        anchor_ = i;
        anchorOffset_ = o;
        anchorByte_ = e.at[o];
      }
    }
  }
  // Where every character has an ASCII form and some have others besides (the long s, the
  // dotless i), the ASCII forms are searched as bytes, and only the places near a byte that
  // begins one of the others are compared decoded.
  const bool asciiForms =
      !standIns && std::all_of(characters.begin(), characters.end(), [&](const Character& ch) {
        if (ch.pair) return false;
        const auto& v = variants(ch);
        return std::any_of(v.begin(), v.end(), [](char16_t c) { return c < 0x80; });
      });
  if (asciiForms) {
    Text keys;
    std::array<bool, 256> others{};
    for (const Character& ch : characters) {
      keys += ch.units[0];
      for (char16_t c : variants(ch))
        if (c >= 0x80) others[static_cast<std::uint8_t>(ToUtf8(Text(1, c))[0])] = true;
    }
    projection_.reset(new Needle(keys, Utf8BytePage(), caseSensitive, Part{}));
    anchor_ = 0;
    anchorByte_ = others;
  } else if (runLength >= 2) {
    Text run;
    for (std::size_t i = runStart; i < runStart + runLength; ++i) run += characters[i].units[0];
    run_.reset(new Needle(run, Utf8BytePage(), caseSensitive, Part{}));
    anchor_ = runStart;
    anchorOffset_ = 0;
  }
  for (int b = 0; b < 256; ++b)
    if (anchorByte_[b]) anchorBytes_.push_back(static_cast<std::uint8_t>(b));
  characters_ = std::move(characters);
  possible_ = true;
}

// Whether the character of data at [at, end) is the text's character i.
bool Needle::IsCharacter(std::size_t i, const std::uint8_t* data, std::size_t at,
                         std::size_t end) const {
  char16_t units[2];
  bool pair;
  if (CharacterAt(data, at, end, units, pair) != end - at) return false;
  const Character& ch = characters_[i];
  if (pair != ch.pair) return false;
  if (pair) return units[0] == ch.units[0] && units[1] == ch.units[1];
  return (caseSensitive_ ? units[0] : UpperChar(units[0])) == ch.units[0];
}

// The characters of the text from the anchor on, from at on in data; end: where they end.
bool Needle::MatchesFrom(const std::uint8_t* data, std::size_t at, std::size_t to,
                         std::size_t& end) const {
  for (std::size_t i = anchor_; i < characters_.size(); ++i) {
    if (at >= to) return false;
    char16_t units[2];
    bool pair;
    const std::size_t next = at + CharacterAt(data, at, to, units, pair);
    if (!IsCharacter(i, data, at, next)) return false;
    at = next;
  }
  end = at;
  return true;
}

// The characters of the text before the anchor, ending at at, none before from; at becomes the
// occurrence's start.
bool Needle::MatchesBefore(const std::uint8_t* data, std::size_t from, std::size_t& at) const {
  for (std::size_t i = anchor_; i-- > 0;) {
    if (at <= from) return false;
    const std::size_t start = CharacterBefore(data, at);
    if (start < from || !IsCharacter(i, data, start, at)) return false;
    at = start;
  }
  return true;
}

// The anchor's bytes in data up to an end, each found with the library's vector search and kept
// until passed.
class Needle::AnchorBytes {
 public:
  AnchorBytes(const Needle& needle, const std::uint8_t* data, std::size_t to)
      : needle_(needle), data_(data), to_(to), few_(needle.anchorBytes_.size() <= 4) {
    for (std::size_t& n : next_) n = kUnknown;
  }
  // The first at or after scan, or kNotFound.
  std::size_t Next(std::size_t scan) {
    std::size_t q = kNotFound;
    if (!few_) {
      for (std::size_t j = scan; j < to_; ++j)
        if (needle_.anchorByte_[data_[j]]) return j;
      return kNotFound;
    }
    for (std::size_t k = 0; k < needle_.anchorBytes_.size(); ++k) {
      if (next_[k] == kUnknown || (next_[k] != kNotFound && next_[k] < scan)) {
        const void* p =
            scan < to_ ? std::memchr(data_ + scan, needle_.anchorBytes_[k], to_ - scan) : nullptr;
        next_[k] =
            p ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(p) - data_) : kNotFound;
      }
      q = std::min(q, next_[k]);
    }
    return q;
  }

 private:
  static constexpr std::size_t kUnknown = kNotFound - 1;
  const Needle& needle_;
  const std::uint8_t* data_;
  std::size_t to_;
  bool few_;
  std::size_t next_[4];
};

bool Needle::OccurrenceAt(const std::uint8_t* data, std::size_t from, std::size_t to,
                          std::size_t anchor, std::size_t& start, std::size_t& length) const {
  std::size_t end;
  start = anchor;
  if (!BeginsCharacter(data, anchor, to) || !MatchesFrom(data, anchor, to, end) ||
      !MatchesBefore(data, from, start))
    return false;
  length = end - start;
  return true;
}

std::size_t Needle::FindDecoded(const std::uint8_t* data, std::size_t from, std::size_t to,
                                std::size_t& length) const {
  // Every character before the anchor takes a byte at least.
  const std::size_t lowest = from + anchor_;
  auto occurrence = [&](std::size_t anchor, std::size_t& start) {
    return OccurrenceAt(data, from, to, anchor, start, length);
  };
  // The candidates come in the order of their anchors, and so of their starts: an earlier start
  // has an earlier anchor.
  std::size_t start;
  if (projection_) return FindProjected(data, from, to, length);
  if (run_) {
    for (std::size_t scan = lowest; scan < to;) {
      const std::size_t q = run_->Find(data, scan, to);
      if (q == kNotFound) return kNotFound;
      if (occurrence(q, start)) return start;
      scan = q + 1;
    }
    return kNotFound;
  }
  AnchorBytes bytes(*this, data, to);
  for (std::size_t scan = lowest + anchorOffset_; scan < to;) {
    const std::size_t q = bytes.Next(scan);
    if (q == kNotFound) return kNotFound;
    if (occurrence(q - anchorOffset_, start)) return start;
    scan = q + 1;
  }
  return kNotFound;
}

// The first occurrence in ASCII forms, unless one that holds another form begins before it:
// such an occurrence holds a byte that begins another form within its first bytes.
std::size_t Needle::FindProjected(const std::uint8_t* data, std::size_t from, std::size_t to,
                                  std::size_t& length) const {
  std::size_t asciiLength = 0;
  const std::size_t ascii = projection_->Find(data, from, to, asciiLength);
  const std::size_t before = ascii == kNotFound ? to : ascii;
  const std::size_t bound = ascii == kNotFound ? to : std::min(to, ascii + maxLength_);
  AnchorBytes others(*this, data, bound);
  std::size_t tried = from;  // every start before this was compared
  for (std::size_t scan = from; scan < bound;) {
    const std::size_t x = others.Next(scan);
    if (x == kNotFound) break;
    for (std::size_t s = std::max(tried, x + 1 > maxLength_ ? x + 1 - maxLength_ : 0);
         s <= x && s < before; ++s) {
      std::size_t end;
      if (BeginsCharacter(data, s, to) && MatchesFrom(data, s, to, end)) {
        length = end - s;
        return s;
      }
    }
    tried = std::max(tried, x + 1);
    scan = x + 1;
  }
  length = asciiLength;
  return ascii;
}

const std::uint8_t* FindLineEnd(const std::uint8_t* begin, const std::uint8_t* end) {
  return gKernels->firstLineEnd(begin, end);
}

const std::uint8_t* FindLastLineEnd(const std::uint8_t* begin, const std::uint8_t* end) {
  return gKernels->lastLineEnd(begin, end);
}

std::size_t CountLineEnds(const std::uint8_t* begin, const std::uint8_t* end) {
  return gKernels->countLineEnds(begin, end);
}

const char* ByteSearchInstructions() { return gKernelName; }

std::uint64_t NeedlesBuilt() { return gNeedlesBuilt; }

void ForceByteSearchInstructions(const char* name) {
  std::string n = name ? name : "";
#ifdef TOLVA_X86_VECTORS
  if (n == "sse2") {
    gKernels = &sse2::kKernels;
    gKernelName = "sse2";
    return;
  }
#endif
  if (n == "plain") {
    gKernels = &kPlain;
    gKernelName = "plain";
    return;
  }
  gKernels = Best();
  gKernelName = gKernels == &kPlain ? "plain" : "avx2";
#ifdef TOLVA_X86_VECTORS
  if (gKernels == &sse2::kKernels) gKernelName = "sse2";
#endif
}
