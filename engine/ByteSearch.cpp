#include "ByteSearch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "Text.h"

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
#include "ByteSearchKernels.inc"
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
#include "ByteSearchKernels.inc"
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
Needle::Needle(const Text& target, bool caseSensitive) {
  ++gNeedlesBuilt;
  const CodePageTable& page = CodePage();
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
