// Many files searched on worker threads: with 2 and with many threads, every effect is that of
// one thread searching one file after another (which the reference-model tests check).
#include <filesystem>

#include "tests/engine/SearchFixture.h"

namespace {

// Holds what a run leaves behind; the defaulted == compares the fields one by one, so a field
// added here is compared too.
struct Effects {
  Integer total = 0;
  std::string box;
  std::vector<std::string> messages;
  std::string resultsFile;
  Text lastFile;
  bool operator==(const Effects&) const = default;
};

class SearchAhead_ : public SearchFixture {
 protected:
  // Puts the box, the messages and out.txt back to the same start before searching. Without that a
  // run would see what the one before it wrote, above all when it appends to out.txt or searches
  // it.
  Effects Run(unsigned threads, const std::string& resultsBefore) {
    TheScanTuning().threads = threads;
    box.SetText(u"");
    desktop.messages.clear();
    dir.Write("out.txt", resultsBefore);
    Effects e;
    e.total = Tolva(behavior, &box);
    e.box = Box();
    e.messages = desktop.Texts();
    e.resultsFile = dir.Read("out.txt");
    e.lastFile = behavior.FileToSearch();
    return e;
  }
};

TEST_F(SearchAhead_, ManyThreadsGiveTheEffectsOfOneFileAfterAnother) {
  std::filesystem::create_directory(dir.path() / "sub");
  std::string many;
  for (int i = 0; i < 6000; ++i) many += "ab ab ab\n";  // 18,000: two of them overflow a run
  dir.Write("many.txt", many);
  dir.Write("long.txt", "ab\r\n" + std::string(40000, 'x') + "ab\r\nab\r\n");  // position 6
  for (int round = 0; round < 40; ++round) {
    Reset();
    behavior.Target(Pick(4) ? u"ab" : u"AB");
    behavior.CaseSensitive(Pick(2) ? True : False);
    behavior.MatchWholeWordsOnly(Pick(3) ? False : True);
    behavior.MatchesPerLine(static_cast<Integer>(Pick(3)));
    behavior.DisplayLineNumbers(Pick(2) ? True : False);
    behavior.DisplayLineOfText(Pick(3) ? True : False);
    behavior.DisplayFileNames(static_cast<Integer>(Pick(5)));
    const bool toFile = Pick(2) == 0;
    behavior.OutputToFile(toFile ? True : False);
    behavior.OutputToForm(Pick(4) ? True : False);
    behavior.OutputFile(dir.Name("out.txt"));
    behavior.AppendToOutputFile(Pick(2) ? True : False);
    // Three rounds in four have 2 to 13 entries, the rest 2 to 61, so lists both shorter and
    // longer than the number of threads occur.
    const int entries = 2 + Pick(Pick(4) ? 12 : 60);
    for (int e = 0; e < entries; ++e) {
      // Six of the twelve values pick special entries; the other six fall to the default, so about
      // half of the entries are fresh files.
      switch (Pick(12)) {
        case 0:
          behavior.FileAdd(dir.Name("missing.txt"));
          break;
        case 1:
          behavior.FileAdd(dir.Name("sub"));
          break;
        case 2:
          behavior.FileAdd(dir.Name("out.txt"));
          break;  // the results file itself
        case 3:
          // The same results file under another spelling, which a comparison of names alone would
          // not recognise.
          behavior.FileAdd(dir.Name("sub/../out.txt"));
          break;
        case 4:
          behavior.FileAdd(dir.Name("many.txt"));
          break;
        case 5:
          behavior.FileAdd(dir.Name("long.txt"));
          break;
        default: {
          // Round and entry number make the name new, so files of earlier rounds are not
          // overwritten.
          std::string leaf = "f" + std::to_string(round) + "-" + std::to_string(e) + ".txt";
          AddFile(leaf, Bytes("ab AB\r\n\xE9", Pick(Pick(5) ? 200 : 20000)));
        }
      }
    }
    const std::string before = Pick(2) ? "ab earlier ab\r\n" : "";
    // One thread sets the standard; the same list and starting file are then run with 2 and 8.
    const Effects one = Run(1, before);
    for (unsigned threads : {2u, 8u}) {
      const Effects more = Run(threads, before);
      ASSERT_TRUE(more == one) << "round " << round << " with " << threads << " threads\ngot "
                               << more.total << " " << ::testing::PrintToString(more.messages)
                               << " box " << more.box.size() << " file " << more.resultsFile.size()
                               << "\nwant " << one.total << " "
                               << ::testing::PrintToString(one.messages) << " box "
                               << one.box.size() << " file " << one.resultsFile.size();
    }
  }
}

// Worker threads start and end with every run; a thread's end must leave the heap as it was
// (the Windows build once corrupted it there). Lines longer than a read make the threads'
// buffers grow.
TEST_F(SearchAhead_, WorkersComeAndGoRunAfterRun) {
  const std::string longLine = "ab " + std::string(300000, 'x') + "\r\n";
  std::string lines;
  for (int f = 0; f < 16; ++f) {
    // Files 0, 4, 8 and 12 hold the long line with one match, and the other twelve hold two
    // matches each: 4 + 24 = 28.
    const std::string bytes = f % 4 ? "ab\r\nx ab\r\n" : longLine;
    AddFile("w" + std::to_string(f) + ".txt", bytes);
    lines += bytes;
  }
  behavior.Target(u"ab");
  TheScanTuning().threads = 8;
  for (int run = 0; run < 200; ++run) {
    box.SetText(u"");
    ASSERT_EQ(Tolva(behavior, &box), 28) << "run " << run;
    // The box must equal the files joined in the order they were added, whichever worker finishes
    // first.
    ASSERT_EQ(Box(), lines) << "run " << run;
  }
}

}  // namespace
