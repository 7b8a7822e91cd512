#include "options/basSaveOptions.h"

#include <functional>
#include <string>

#include "common/Convert.h"
#include "common/RuntimeError.h"
#include "common/Text.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "runtime/Desktop.h"
#include "runtime/TrappedError.h"
#include "runtime/basErrorHandler.h"
#include "runtime/basGlobal.h"

namespace {

// A name is written in the code page; one the code page cannot hold would come back with '?' in
// its place, naming another file or none, so it is refused before anything is written.
std::string Rendered(const clsBehavior& behavior) {
  std::string out;
  auto line = [&out](const Text& text) {
    out += ToCodePage(text);
    out += "\r\n";
  };
  auto name = [&line](const Text& text) {
    if (!CodePageHolds(text)) Raise(Err::BadFileNameOrNumber);
    line(text);
  };
  line(AppTitle() + u" version = " + gVersion);
  line(BooleanText(behavior.CaseSensitive()));
  line(PrintedInteger(behavior.DisplayFileNames()));
  line(BooleanText(behavior.DisplayLineNumbers()));
  line(BooleanText(behavior.DisplayLineOfText()));
  name(behavior.FileToSearch());
  line(PrintedInteger(behavior.MatchesPerLine()));
  line(BooleanText(behavior.MatchWholeWordsOnly()));
  line(BooleanText(behavior.OpenResultsFile()));
  name(behavior.OutputFile());
  line(BooleanText(behavior.OutputToFile()));
  line(BooleanText(behavior.OutputToForm()));
  line(behavior.Target());
  line(BooleanText(behavior.AppendToOutputFile()));
  for (const Text& file : behavior.Files()) name(file);
  return out;
}

// Where no new file can be made, the file itself is written over. Its old bytes are read first
// (a file that cannot be read is not written at all), and it is overwritten from its start
// without being emptied, so the space it held stays its own: should the disk fill up, the old
// bytes go back into that space.
void SaveInPlace(const Text& target, const std::string& bytes) {
  const std::string previous = platform::ReadWholeFile(target);
  platform::File file = platform::File::OpenForUpdate(target);
  try {
    file.Write(bytes);
    file.Truncate(bytes.size());
    file.Close();
  } catch (const RuntimeError&) {
    file.SetPosition(0);
    file.Write(previous);
    file.Truncate(previous.size());
    file.Close();
    throw;
  }
}

void Save(const Text& fileName, const clsBehavior& behavior) {
  if (fileName.empty()) Raise(Err::PathFileAccessError);
  // Through a link the file it names is replaced, and the link stays a link; a link that the
  // kernel's protected rules would not follow is refused.
  const Text target = platform::WrittenFileName(fileName);
  if (!platform::HasFileName(target)) Raise(Err::PathFileAccessError);
  const bool replacing = platform::StatusOf(target).exists;
  const std::string bytes = Rendered(behavior);
  if (replacing) {
    // A read-only file or a directory is refused before anything is made beside it, whoever
    // runs the program.
    platform::File check(target, OpenMode::Append);
  }
  // A file that is there already is written over where nothing can be made beside it.
  std::function<void()> inPlace;
  if (replacing) inPlace = [&] { SaveInPlace(target, bytes); };
  platform::ReplaceFile(target, bytes, inPlace);
}

}  // namespace

void SaveOptions(const Text& fileName, const clsBehavior& behavior) {
  try {
    Save(fileName, behavior);
  } catch (...) {
    ReportError(u"SaveOptions()", TrappedError());
  }
}
