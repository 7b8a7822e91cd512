// Writes the benchmark workloads: lines of short random words, the search text "Tolva" (now and
// then "tolva" or "TOLVA") in some of them. The same seed gives the same bytes.
//   tolvacorpus <file> [megabytes=1024] [seed=1]      CR LF lines, about 16,000 with the text
//   tolvacorpus --dense <file> [seed]                 17 MB of LF lines, 32,228 with the text
//   tolvacorpus --long <file> [megabytes=512] [seed]  LF lines of 100 KB to 1 MB, 58 with the
//                                                     text, each within its first 30,000 bytes
//   tolvacorpus --small <dir> [files=30000] [seed]    LF files of 2 to 20 KiB, 30 with the
//                                                     text; their names go to <dir>/list.txt
//   tolvacorpus --tiny <dir> [files=300000] [seed]    LF files of 40 to 400 bytes, one in
//                                                     10,000 with the text, 1,000 to a folder;
//                                                     their names go to ten lists
//                                                     <dir>/list0.txt ... list9.txt
//   tolvacorpus --wide <file> [seed]                  32,000 CR LF lines of about 33 KB, each
//                                                     with "Tolva" once: 1 GiB, all of it
//                                                     output
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

class Text {
 public:
  explicit Text(std::uint64_t seed) : random_{seed} {
    // A vocabulary of short words, none holding the search text.
    while (words_.size() < 30000) {
      std::string w;
      std::size_t length = 1 + random_.Below(9);
      for (std::size_t i = 0; i < length; ++i) w += Letter(random_);
      if (w.find("tolva") == std::string::npos) words_.push_back(w);
    }
  }
  Random& random() { return random_; }

  // Words up to about length bytes, the search text as the word at mark (none when mark is past
  // the end), without a line end.
  std::string Line(std::size_t count, std::size_t mark) {
    std::string line;
    for (std::size_t i = 0; i < count; ++i) {
      if (i) line += ' ';
      if (i == mark) {
        double v = random_.Unit();
        line += v < 0.8 ? "Tolva" : v < 0.9 ? "tolva" : "TOLVA";
        continue;
      }
      // Common words come up far more often than rare ones.
      double u = random_.Unit();
      std::string w = words_[static_cast<std::size_t>(u * u * u * words_.size())];
      if (i == 0) w[0] = static_cast<char>(w[0] - 32);
      line += w;
      if (i + 1 == count)
        line += '.';
      else if (random_.Below(12) == 0)
        line += ',';
    }
    return line;
  }
  std::string ShortLine(bool marked) {
    std::size_t count = 4 + random_.Below(12);
    return Line(count, marked ? random_.Below(count) : count);
  }

 private:
  Random random_;
  std::vector<std::string> words_;
};

bool WriteFile(const std::string& name, const std::string& bytes) {
  std::FILE* out = std::fopen(name.c_str(), "wb");
  if (!out) {
    std::perror(name.c_str());
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && ok;
}

// Lines until size bytes, about markedLines of them with the search text, each ended by end.
int Lines(const char* name, std::uint64_t size, std::uint64_t seed, double markedLines,
          const char* end) {
  Text text(seed);
  const double chance = markedLines / (static_cast<double>(size) / 60.0);  // about 60 a line
  std::FILE* out = std::fopen(name, "wb");
  if (!out) {
    std::perror(name);
    return 1;
  }
  std::string block;
  std::uint64_t written = 0;
  unsigned long lines = 0, marked = 0;
  while (written < size) {
    bool mark = text.random().Unit() < chance;
    marked += mark;
    block += text.ShortLine(mark) + end;
    ++lines;
    if (block.size() >= (1 << 20) || written + block.size() >= size) {
      std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - written));
      std::fwrite(block.data(), 1, take, out);
      written += take;
      block.clear();
    }
  }
  std::fclose(out);
  std::printf("%s: %llu bytes, %lu lines, %lu with the search text\n", name,
              static_cast<unsigned long long>(written), lines, marked);
  return 0;
}

// Exactly lines lines, marked of them with the search text.
int Dense(const char* name, std::uint64_t seed) {
  Text text(seed);
  const unsigned long lines = 290000, marked = 32228;
  std::string bytes;
  unsigned long left = marked;
  for (unsigned long i = 0; i < lines; ++i) {
    bool mark = text.random().Below(lines - i) < left;
    left -= mark;
    bytes += text.ShortLine(mark) + "\n";
  }
  if (!WriteFile(name, bytes)) return 1;
  std::printf("%s: %zu bytes, %lu lines, %lu with the search text\n", name, bytes.size(), lines,
              marked);
  return 0;
}

int Long(const char* name, std::uint64_t megabytes, std::uint64_t seed) {
  Text text(seed);
  const std::uint64_t size = megabytes << 20;
  std::FILE* out = std::fopen(name, "wb");
  if (!out) {
    std::perror(name);
    return 1;
  }
  // About 550 KB a line: the marked ones are spread evenly over the file.
  const std::uint64_t lines = size / (550 << 10);
  const std::uint64_t every = lines / 58 ? lines / 58 : 1;
  std::uint64_t written = 0, count = 0, marked = 0;
  while (written < size) {
    const std::size_t length = (100 << 10) + text.random().Below(900 << 10);
    const bool mark = count % every == every / 2 && marked < 58;
    std::string line;
    bool placed = !mark;
    while (line.size() < length) {
      if (!line.empty()) line += ' ';
      // The text at about 20,000 bytes, where a 16-bit position can count it.
      bool here = !placed && line.size() >= 20000;
      line += text.Line(8, here ? 3 : 8);
      placed = placed || here;
      marked += here;
    }
    line += "\n";
    std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(line.size(), size - written));
    std::fwrite(line.data(), 1, take, out);
    written += take;
    ++count;
  }
  std::fclose(out);
  std::printf("%s: %llu bytes, %llu lines, %llu with the search text\n", name,
              static_cast<unsigned long long>(written), static_cast<unsigned long long>(count),
              static_cast<unsigned long long>(marked));
  return 0;
}

int Wide(const char* name, std::uint64_t seed) {
  Text text(seed);
  std::FILE* out = std::fopen(name, "wb");
  if (!out) {
    std::perror(name);
    return 1;
  }
  constexpr unsigned long kLines = 32000;
  constexpr std::size_t kLength = 33000;
  std::uint64_t written = 0;
  for (unsigned long i = 0; i < kLines; ++i) {
    // Within the first 32,767 bytes, where a 16-bit position can count it.
    const std::size_t mark = text.random().Below(30000);
    std::string line;
    bool placed = false;
    while (line.size() < kLength) {
      if (!line.empty()) line += ' ';
      if (!placed && line.size() >= mark) {
        line += "Tolva ";
        placed = true;
      }
      line += text.Line(8, 8);
    }
    line += "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) {
      std::perror(name);
      return 1;
    }
    written += line.size();
  }
  if (std::fclose(out) != 0) return 1;
  std::printf("%s: %llu bytes, %lu lines, all with the search text\n", name,
              static_cast<unsigned long long>(written), kLines);
  return 0;
}

int Small(const char* dir, unsigned long files, std::uint64_t seed) {
  Text text(seed);
  std::filesystem::create_directories(std::string(dir) + "/s");
  std::string list;
  const unsigned long every = files / 30 ? files / 30 : 1;
  for (unsigned long f = 0; f < files; ++f) {
    const std::size_t size = (2 << 10) + text.random().Below(18 << 10);
    const bool mark = f % every == every / 2;
    std::string bytes;
    std::size_t markAt = mark ? text.random().Below(size) : SIZE_MAX;
    while (bytes.size() < size) {
      bool here = bytes.size() >= markAt;
      if (here) markAt = SIZE_MAX;
      bytes += text.ShortLine(here) + "\n";
    }
    char leaf[32];
    std::snprintf(leaf, sizeof leaf, "s/%05lu.txt", f);
    if (!WriteFile(std::string(dir) + "/" + leaf, bytes)) return 1;
    list += std::string(leaf) + "\n";
  }
  if (!WriteFile(std::string(dir) + "/list.txt", list)) return 1;
  std::printf("%s: %lu files of 2 to 20 KiB, %lu with the search text\n", dir, files,
              (files + every - 1 - every / 2) / every);
  return 0;
}

int Tiny(const char* dir, unsigned long files, std::uint64_t seed) {
  Text text(seed);
  std::string lists[10];
  unsigned long marked = 0;
  for (unsigned long f = 0; f < files; ++f) {
    char leaf[64];
    std::snprintf(leaf, sizeof leaf, "t%03lu/%06lu.txt", f / 1000, f);
    if (f % 1000 == 0) {
      std::snprintf(leaf, sizeof leaf, "t%03lu", f / 1000);
      std::filesystem::create_directories(std::string(dir) + "/" + leaf);
      std::snprintf(leaf, sizeof leaf, "t%03lu/%06lu.txt", f / 1000, f);
    }
    const std::size_t size = 40 + text.random().Below(360);
    const bool mark = f % 10000 == 5000;
    marked += mark;
    std::string bytes;
    while (bytes.size() < size) bytes += text.ShortLine(mark && bytes.empty()) + "\n";
    if (!WriteFile(std::string(dir) + "/" + leaf, bytes)) return 1;
    lists[f * 10 / files] += std::string(dir) + "/" + leaf + "\n";
  }
  for (int l = 0; l < 10; ++l)
    if (!WriteFile(std::string(dir) + "/list" + std::to_string(l) + ".txt", lists[l])) return 1;
  std::printf("%s: %lu files of 40 to 400 bytes, %lu with the search text\n", dir, files, marked);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto number = [&](int i, std::uint64_t otherwise) {
    return argc > i ? std::strtoull(argv[i], nullptr, 10) : otherwise;
  };
  if (argc >= 3 && !std::strcmp(argv[1], "--dense")) return Dense(argv[2], number(3, 1));
  if (argc >= 3 && !std::strcmp(argv[1], "--long"))
    return Long(argv[2], number(3, 512), number(4, 1));
  if (argc >= 3 && !std::strcmp(argv[1], "--wide")) return Wide(argv[2], number(3, 1));
  if (argc >= 3 && !std::strcmp(argv[1], "--small"))
    return Small(argv[2], static_cast<unsigned long>(number(3, 30000)), number(4, 1));
  if (argc >= 3 && !std::strcmp(argv[1], "--tiny"))
    return Tiny(argv[2], static_cast<unsigned long>(number(3, 300000)), number(4, 1));
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: tolvacorpus <file> [megabytes=1024] [seed=1]\n"
                 "       tolvacorpus --dense <file> [seed=1]\n"
                 "       tolvacorpus --long <file> [megabytes=512] [seed=1]\n"
                 "       tolvacorpus --wide <file> [seed=1]\n"
                 "       tolvacorpus --small <dir> [files=30000] [seed=1]\n"
                 "       tolvacorpus --tiny <dir> [files=300000] [seed=1]\n");
    return 2;
  }
  return Lines(argv[1], number(2, 1024) << 20, number(3, 1), 16000.0, "\r\n");
}
