#include "basLoadOptions.h"

#include <string>

#include "Convert.h"
#include "Files.h"
#include "RuntimeError.h"
#include "Text.h"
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

// The line's bytes are converted as a whole, because in UTF-8 a character may take several.
Text ReadLine(Integer fileNumber) {
  std::string bytes;
  while (!FileEof(fileNumber)) {
    unsigned char b = FileReadByte(fileNumber);
    if (b == '\r' || FileEof(fileNumber)) {
      FileReadByte(fileNumber);
      return FromCodePage(bytes);
    }
    bytes += static_cast<char>(b);
  }
  return FromCodePage(bytes);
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
