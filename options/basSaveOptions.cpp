#include "options/basSaveOptions.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/Convert.h"
#include "common/RuntimeError.h"
#include "common/Text.h"
#include "options/OptionFields.h"
#include "options/basLoadOptions.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "runtime/Desktop.h"
#include "runtime/TrappedError.h"
#include "runtime/basErrorHandler.h"
#include "runtime/basGlobal.h"

namespace {

// The file in the code page, byte for byte as it always was, when every text and name in it
// comes back from those bytes as it is (the code page holds it, and its bytes do not read as
// other characters in UTF-8); else in UTF-8 with its mark, so that nothing comes back as '?' in
// the place of a character (a name would then name another file, or none). A text that not even
// UTF-8 gives back (half of a surrogate pair) is refused before anything is written.
std::string Rendered(const clsBehavior& behavior) {
  const std::vector<Text>& files = behavior.Files();
  auto all = [&](bool utf8) {
    auto back = [utf8](const Text& text, bool name) {
      return OptionsLineText(utf8 ? ToUtf8(text) : ToCodePage(text), utf8, name) == text;
    };
    auto name = [&back](const Text& text) { return back(text, true); };
    const auto& fields = OptionFields();
    return std::all_of(fields.begin(), fields.end(),
                       [&](const OptionField& f) {
                         return !f.IsText() || back(f.text(behavior), f.form == OptionForm::Name);
                       }) &&
           std::all_of(files.begin(), files.end(), name);
  };
  const bool ansi = all(false);
  if (!ansi && !all(true)) Raise(Err::BadFileNameOrNumber);
  std::string out = ansi ? "" : "\xEF\xBB\xBF";
  auto line = [&out, ansi](const Text& text) {
    out += ansi ? ToCodePage(text) : ToUtf8(text);
    out += "\r\n";
  };
  line(AppTitle() + u" version = " + gVersion);
  for (const OptionField& field : OptionFields()) line(field.Printed(behavior));
  for (const Text& file : files) line(file);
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
