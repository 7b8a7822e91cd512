#include "basSaveOptions.h"

#include <filesystem>
#include <random>
#include <string>

#include "Convert.h"
#include "Desktop.h"
#include "File.h"
#include "RuntimeError.h"
#include "System.h"
#include "Text.h"
#include "basErrorHandler.h"
#include "basGlobal.h"

namespace fs = std::filesystem;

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

std::string ReadAll(const Text& name) {
  platform::File file(name, OpenMode::Input);
  std::string bytes(static_cast<std::size_t>(file.Length()), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t got = file.Read(bytes.data() + done, bytes.size() - done);
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

// A new file beside the target, made by this save alone; 75 (or what else the system says) when
// the directory takes no new file.
// Temporaries that an earlier save of the same file left when it was killed go first.
platform::File CreateBeside(const Text& target, Text& name) {
  static std::mt19937 random(std::random_device{}());
  // The leaf is shortened, so that a long name still leaves room for the suffix.
  const std::size_t leaf = target.find_last_of(u"/" + Text(1, platform::PathSeparator())) + 1;
  const Text stem = target.substr(0, leaf) + target.substr(leaf, 64);
  platform::RemoveAbandonedFiles(target.substr(0, leaf), target.substr(leaf, 64) + u".", u".tmp");
  for (int attempt = 0;; ++attempt) {
    name = stem + u"." + DecimalText(random() % 100000000) + u".tmp";
    try {
      return platform::File::CreateNew(name);
    } catch (const RuntimeError& e) {
      if (e.Number() != Err::FileAlreadyExists || attempt >= 100) throw;
    }
  }
}

// Where no new file can be made, the file itself is written over. Its old bytes are read first
// (a file that cannot be read is not written at all), and it is overwritten from its start
// without being emptied, so the space it held stays its own: should the disk fill up, the old
// bytes go back into that space.
void SaveInPlace(const Text& target, const std::string& bytes) {
  const std::string previous = ReadAll(target);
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
  const fs::path targetPath = platform::NativePath(target);
  if (targetPath.filename().empty()) Raise(Err::PathFileAccessError);
  std::error_code ec;
  const fs::file_status old = fs::status(targetPath, ec);
  const bool replacing = fs::exists(old);
  const std::string bytes = Rendered(behavior);
  if (replacing) {
    // A read-only file or a directory is refused before anything is made beside it, whoever
    // runs the program.
    platform::File check(target, OpenMode::Append);
  }
  Text temporary;
  platform::File file;
  try {
    file = CreateBeside(target, temporary);
  } catch (const RuntimeError&) {
    if (!replacing) throw;
    SaveInPlace(target, bytes);
    return;
  }
  try {
    file.Write(bytes);
    file.Close();
    if (replacing) fs::permissions(platform::NativePath(temporary), old.permissions(), ec);
    fs::rename(platform::NativePath(temporary), targetPath, ec);
    if (ec) Raise(Err::PathFileAccessError);
  } catch (const RuntimeError&) {
    file = platform::File();
    fs::remove(platform::NativePath(temporary), ec);
    throw;
  }
}

}  // namespace

void SaveOptions(const Text& fileName, const clsBehavior& behavior) {
  try {
    Save(fileName, behavior);
  } catch (...) {
    ReportError(u"SaveOptions()", TrappedError());
  }
}
