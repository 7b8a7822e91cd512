// Runs one search of the engine over a file, with the results going to a results file only, and
// prints the number of matches found and the peak memory.
//   tolvabench <file> <search text> [-i] [-n] [-o <results file>]
//   -i: case-insensitive, -n: line numbers; results go to /dev/null unless -o is given.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "common/Text.h"
#include "common/TextSink.h"
#include "engine/BlockSource.h"
#include "engine/ByteSearch.h"
#include "engine/basTolva.h"
#include "engine/clsBehavior.h"
#include "platform/SystemText.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tolvabench <file> <search text> [-i] [-n] [-o <results>]\n");
    return 2;
  }
  platform::InstallSystemText();
  // For experiments: the size of one read and of one view of a mapped file.
  if (const char* block = std::getenv("TOLVA_BLOCK"))
    TheScanTuning().blockSize = std::strtoul(block, nullptr, 10);
  if (const char* window = std::getenv("TOLVA_WINDOW"))  // 0: read, never map
    TheScanTuning().mapWindow = std::strtoul(window, nullptr, 10);
  if (const char* threads = std::getenv("TOLVA_THREADS"))
    TheScanTuning().threads = static_cast<unsigned>(std::strtoul(threads, nullptr, 10));
  if (const char* split = std::getenv("TOLVA_SPLIT"))
    TheScanTuning().splitFrom = std::strtoull(split, nullptr, 10);
  if (const char* part = std::getenv("TOLVA_PART_WINDOW"))
    TheScanTuning().partWindow = std::strtoul(part, nullptr, 10);
  clsBehavior behavior;
  behavior.FileAdd(FromUtf8(argv[1]));
  behavior.Target(FromUtf8(argv[2]));
  behavior.CaseSensitive(True);
  behavior.DisplayLineOfText(True);
  behavior.OutputToFile(True);
  behavior.OutputFile(u"/dev/null");
  behavior.AppendToOutputFile(True);
  for (int i = 3; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-i")) behavior.CaseSensitive(False);
    if (!std::strcmp(argv[i], "-n")) behavior.DisplayLineNumbers(True);
    if (!std::strcmp(argv[i], "-o") && i + 1 < argc) {
      behavior.OutputFile(FromUtf8(argv[++i]));
      behavior.AppendToOutputFile(False);
    }
  }
  StringSink box;
  Integer found = Tolva(behavior, &box);
  std::printf("%d matches found", found);
#ifndef _WIN32
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(", peak memory %ld KiB", usage.ru_maxrss);
#endif
  std::printf(", instructions %s\n", ByteSearchInstructions());
  return 0;
}
