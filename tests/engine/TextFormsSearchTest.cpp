// The same lines in every form a text file comes in (Windows-1252, UTF-8, UTF-8 with a mark,
// UTF-16 little- and big-endian with a mark) and with every line end: the same lines are found,
// with their real numbers, shown as their text, and written as the bytes they have in their file
// (a UTF-16 line in UTF-8, never a mark). Read in blocks, viewed, and searched in parts.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/Text.h"
#include "common/TextForm.h"
#include "engine/BlockSource.h"
#include "tests/engine/SearchFixture.h"
#include "tests/support/TextBytes.h"

namespace {

enum class Form { Windows1252, Utf8, Utf8Mark, Utf16LE, Utf16BE };

std::string Encode(const Text& text, Form form) {
  switch (form) {
    case Form::Windows1252:
      return Windows1252Bytes(text);
    case Form::Utf8:
      return ToUtf8(text);
    case Form::Utf8Mark:
      return "\xEF\xBB\xBF" + ToUtf8(text);
    case Form::Utf16LE:
      return "\xFF\xFE" + Utf16Bytes(text, false);
    case Form::Utf16BE:
      return "\xFE\xFF" + Utf16Bytes(text, true);
  }
  return {};
}

const char* FormName(Form form) {
  const char* names[] = {"Windows-1252", "UTF-8", "UTF-8 with a mark", "UTF-16 LE", "UTF-16 BE"};
  return names[static_cast<int>(form)];
}

class TextForms : public SearchFixture {};

}  // namespace

TEST_F(TextForms, EveryFormAndLineEndFindsTheSameLinesAndWritesTheirBytes) {
  const std::vector<Text> lines = {u"Needle first", u"gr\u00f6\u00dfer K\u00e4se", u"nothing",
                                   u"needle and K\u00c4SE na\u00efve", u""};
  struct Query {
    const char16_t* target;
    bool caseSensitive;
    std::vector<int> found;  // line numbers
  };
  const Query queries[] = {
      {u"needle", true, {4}},        {u"needle", false, {1, 4}},  {u"K\u00e4se", true, {2}},
      {u"k\u00e4se", false, {2, 4}}, {u"NA\u00cfVE", false, {4}}, {u"gr\u00f6\u00df", true, {2}},
  };
  const Form forms[] = {Form::Windows1252, Form::Utf8, Form::Utf8Mark, Form::Utf16LE,
                        Form::Utf16BE};
  struct Reading {
    const char* name;
    ScanTuning tuning;
  };
  ScanTuning blocks, viewed, parts;
  blocks.blockSize = 5;  // marks, characters and units cut by the ends of blocks
  viewed.mapFrom = 1;
  viewed.mapWindow = 7;
  parts.mapFrom = 1;
  parts.splitFrom = 40;
  parts.threads = 3;
  parts.partWindow = 9;
  const Reading readings[] = {
      {"read", ScanTuning{}}, {"in small blocks", blocks}, {"viewed", viewed}, {"in parts", parts}};
  for (const Reading& reading : readings) {
    for (Form form : forms) {
      for (const char16_t* end : {u"\r\n", u"\r", u"\n"}) {
        Text text;
        for (const Text& line : lines) text += line + end;
        const std::string bytes = Encode(text, form);
        for (const Query& s : queries) {
          SCOPED_TRACE(std::string(reading.name) + ", " + FormName(form) + ", line end " +
                       ToUtf8(end == std::u16string(u"\r\n") ? u"CR LF"
                              : end == std::u16string(u"\r") ? u"CR"
                                                             : u"LF") +
                       ", " + ToUtf8(s.target) + (s.caseSensitive ? "" : " -i"));
          Reset();
          TheScanTuning() = reading.tuning;
          behavior.CaseSensitive(s.caseSensitive ? True : False);
          behavior.DisplayLineNumbers(True);
          behavior.OutputToFile(True);
          behavior.OutputFile(dir.Name("results.txt"));
          behavior.AppendToOutputFile(False);
          std::string expectedBytes;
          Text expectedBox;
          for (int n : s.found) {
            const Text result = Format0000(n) + u" " + lines[n - 1];
            expectedBytes +=
                (form == Form::Windows1252 ? Windows1252Bytes(result) : ToUtf8(result)) + "\r\n";
            expectedBox += result + u"\r\n";
          }
          EXPECT_EQ(Search(bytes, s.target), static_cast<Integer>(s.found.size()));
          EXPECT_EQ(dir.Read("results.txt"), expectedBytes);
          EXPECT_EQ(box.GetText(), expectedBox);
          EXPECT_TRUE(desktop.messages.empty());
        }
      }
    }
  }
}

TEST_F(TextForms, LinesOfBothFormsInOneFileAreEachShownAsTheirText) {
  // "Käse" in Windows-1252 and in UTF-8, line after line, in a file long enough to be searched
  // in parts and ahead on workers, whose lines reach the box in batches.
  std::string bytes, expectedBytes;
  Text expectedBox;
  for (int n = 1; n <= 400; ++n) {
    const std::string line = n % 3 ? "K\xE4se" : "K\xC3\xA4se";
    bytes += line + "\r\n";
    expectedBytes += line + "\r\n";
    expectedBox += u"K\u00e4se\r\n";
  }
  ScanTuning parts;
  parts.mapFrom = 1;
  parts.splitFrom = 400;
  parts.threads = 4;
  for (const ScanTuning& tuning : {ScanTuning{}, parts}) {
    for (int copies : {1, 3}) {
      Reset();
      TheScanTuning() = tuning;
      behavior.CaseSensitive(False);
      behavior.OutputToFile(True);
      behavior.OutputFile(dir.Name("results.txt"));
      behavior.AppendToOutputFile(False);
      for (int c = 1; c < copies; ++c) AddFile("more" + std::to_string(c) + ".txt", bytes);
      EXPECT_EQ(Search(bytes, u"K\u00c4SE"), 400 * copies);
      std::string allBytes;
      Text allBox;
      for (int c = 0; c < copies; ++c) {
        allBytes += expectedBytes;
        allBox += expectedBox;
      }
      EXPECT_EQ(dir.Read("results.txt"), allBytes) << copies;
      EXPECT_EQ(box.GetText(), allBox) << copies;
    }
  }
}

TEST_F(TextForms, AFileNameIsWrittenInTheCodePageWhenItHoldsTheNameElseInUtf8) {
  struct Case {
    const char16_t* leaf;
    bool fits;  // the code page (Windows-1252 here) holds the name
  };
  for (const Case& c : {Case{u"caf\u00e9.txt", true}, Case{u"\u03a9mega.txt", false}}) {
    Reset();
    const std::filesystem::path path = dir.path() / std::filesystem::path(std::u16string(c.leaf));
    std::ofstream(path, std::ios::binary) << "one line\r\n";
    const Text name = path.u16string();
    behavior.FileAdd(name);
    behavior.Target(u"line");
    behavior.DisplayFileNames(DisplayFileNames_Always);
    behavior.OutputToFile(True);
    behavior.OutputFile(dir.Name("results.txt"));
    behavior.AppendToOutputFile(False);
    EXPECT_EQ(Tolva(behavior, &box), 1);
    const std::string nameBytes = c.fits ? Windows1252Bytes(name) : ToUtf8(name);
    EXPECT_EQ(dir.Read("results.txt"), nameBytes + "\r\none line\r\n");
    EXPECT_EQ(box.GetText(), name + u"\r\none line\r\n");
    EXPECT_TRUE(desktop.messages.empty());
  }
}
