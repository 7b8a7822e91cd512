// Writes the benchmark corpus: lines of short random words ended by CR LF, with the search text
// "Tolva" (now and then "tolva" or "TOLVA") in about 16,000 of them. The same seed gives the
// same bytes.
//   tolvacorpus <file> [megabytes=1024] [seed=1]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// splitmix64: fast, and the same everywhere.
struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Unit() * n); }
};

// Letters drawn with their frequency in English text.
char Letter(Random& random) {
  static const char* letters = "etaoinshrdlcumwfgypbvkjxqz";
  static const double weights[] = {12.7, 9.1, 8.2, 7.5, 7.0, 6.7, 6.3, 6.1, 6.0,
                                   4.3,  4.0, 2.8, 2.8, 2.4, 2.4, 2.2, 2.0, 2.0,
                                   1.9,  1.5, 1.0, 0.8, 0.2, 0.2, 0.1, 0.1};
  double total = 0;
  for (double w : weights) total += w;
  double x = random.Unit() * total;
  for (int i = 0; i < 26; ++i) {
    if (x < weights[i]) return letters[i];
    x -= weights[i];
  }
  return 'e';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tolvacorpus <file> [megabytes=1024] [seed=1]\n");
    return 2;
  }
  const std::uint64_t size = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024) << 20;
  Random random{argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1};

  // A vocabulary of short words, none holding the search text.
  std::vector<std::string> words;
  while (words.size() < 30000) {
    std::string w;
    std::size_t length = 1 + random.Below(9);
    for (std::size_t i = 0; i < length; ++i) w += Letter(random);
    if (w.find("tolva") == std::string::npos) words.push_back(w);
  }
  const double linesTotal = static_cast<double>(size) / 60.0;  // about 60 bytes a line
  const double chance = 16000.0 / linesTotal;

  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::string block;
  std::uint64_t written = 0;
  unsigned long lines = 0, marked = 0;
  while (written < size) {
    std::string line;
    std::size_t count = 4 + random.Below(12);
    std::size_t mark = random.Unit() < chance ? random.Below(count) : count;
    for (std::size_t i = 0; i < count; ++i) {
      if (i) line += ' ';
      if (i == mark) {
        double v = random.Unit();
        line += v < 0.8 ? "Tolva" : v < 0.9 ? "tolva" : "TOLVA";
        ++marked;
        continue;
      }
      // Common words come up far more often than rare ones.
      double u = random.Unit();
      std::string w = words[static_cast<std::size_t>(u * u * u * words.size())];
      if (i == 0) w[0] = static_cast<char>(w[0] - 32);
      line += w;
      if (i + 1 == count)
        line += '.';
      else if (random.Below(12) == 0)
        line += ',';
    }
    line += "\r\n";
    block += line;
    ++lines;
    if (block.size() >= (1 << 20)) {
      std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - written));
      std::fwrite(block.data(), 1, take, out);
      written += take;
      block.clear();
    }
  }
  std::fclose(out);
  std::printf("%s: %llu bytes, %lu lines, %lu with the search text\n", argv[1],
              static_cast<unsigned long long>(written), lines, marked);
  return 0;
}
