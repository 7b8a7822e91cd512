#include "basLoadOptions.h"

#include "Convert.h"
#include "Files.h"
#include "RuntimeError.h"
#include "basErrorHandler.h"

namespace {
constexpr int kOptionsFile = 1;

void CloseQuietly() {
  try {
    FileClose(kOptionsFile);
  } catch (const RuntimeError&) {
  }
}
}  // namespace

Text ReadLine(Integer fileNumber) {
  Text result;
  while (!FileEof(fileNumber)) {
    char16_t c = FileReadChar(fileNumber);
    if (c == u'\r' || FileEof(fileNumber)) {
      FileReadChar(fileNumber);
      return result;
    }
    result += c;
  }
  return result;
}

void LoadOptions(const Text& fileName, clsBehavior& behavior) {
  try {
    FileOpen(kOptionsFile, fileName, OpenMode::Input);
    ReadLine(kOptionsFile);  // the title line says nothing that is read
    behavior.CaseSensitive(TextToBoolean(ReadLine(kOptionsFile)));
    behavior.DisplayFileNames(TextToInteger(ReadLine(kOptionsFile)));
    behavior.DisplayLineNumbers(TextToBoolean(ReadLine(kOptionsFile)));
    behavior.DisplayLineOfText(TextToBoolean(ReadLine(kOptionsFile)));
    behavior.FileToSearch(ReadLine(kOptionsFile));
    behavior.MatchesPerLine(TextToInteger(ReadLine(kOptionsFile)));
    behavior.MatchWholeWordsOnly(TextToBoolean(ReadLine(kOptionsFile)));
    behavior.OpenResultsFile(TextToBoolean(ReadLine(kOptionsFile)));
    behavior.OutputFile(ReadLine(kOptionsFile));
    behavior.OutputToFile(TextToBoolean(ReadLine(kOptionsFile)));
    behavior.OutputToForm(TextToBoolean(ReadLine(kOptionsFile)));
    behavior.Target(ReadLine(kOptionsFile));
    behavior.AppendToOutputFile(TextToBoolean(ReadLine(kOptionsFile)));
    for (Text name = ReadLine(kOptionsFile); !name.empty(); name = ReadLine(kOptionsFile))
      behavior.FileAdd(name);
    FileClose(kOptionsFile);
  } catch (...) {
    ReportError(u"LoadOptions()", TrappedError());
    CloseQuietly();
  }
}
