#include "basSaveOptions.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>

#include "Convert.h"
#include "Desktop.h"
#include "Files.h"
#include "RuntimeError.h"
#include "Text.h"
#include "basErrorHandler.h"
#include "basGlobal.h"

namespace fs = std::filesystem;

namespace {
constexpr int kOptionsFile = 1;

// The file the name stands for: through a symbolic link, so that the link stays a link.
fs::path RealTarget(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
  fs::path real = fs::canonical(path, ec);
  return ec ? path : real;
}

// A name beside the target that nothing else uses.
fs::path TemporaryBeside(const fs::path& target) {
  static std::mt19937 random(std::random_device{}());
  Text leaf = target.filename().u16string().substr(0, 64);
  std::error_code ec;
  for (int attempt = 0;; ++attempt) {
    Text suffix = u"." + DecimalText(random() % 100000000) + u".tmp";
    fs::path candidate = target.parent_path() / fs::path(leaf + suffix);
    if (!fs::exists(fs::symlink_status(candidate, ec)) || attempt >= 100) return candidate;
  }
}

void WriteOptions(const clsBehavior& behavior) {
  FilePrintLine(kOptionsFile, AppTitle() + u" version = " + gVersion);
  FilePrintLine(kOptionsFile, BooleanText(behavior.CaseSensitive()));
  FilePrintLine(kOptionsFile, PrintedInteger(behavior.DisplayFileNames()));
  FilePrintLine(kOptionsFile, BooleanText(behavior.DisplayLineNumbers()));
  FilePrintLine(kOptionsFile, BooleanText(behavior.DisplayLineOfText()));
  FilePrintLine(kOptionsFile, behavior.FileToSearch());
  FilePrintLine(kOptionsFile, PrintedInteger(behavior.MatchesPerLine()));
  FilePrintLine(kOptionsFile, BooleanText(behavior.MatchWholeWordsOnly()));
  FilePrintLine(kOptionsFile, BooleanText(behavior.OpenResultsFile()));
  FilePrintLine(kOptionsFile, behavior.OutputFile());
  FilePrintLine(kOptionsFile, BooleanText(behavior.OutputToFile()));
  FilePrintLine(kOptionsFile, BooleanText(behavior.OutputToForm()));
  FilePrintLine(kOptionsFile, behavior.Target());
  FilePrintLine(kOptionsFile, BooleanText(behavior.AppendToOutputFile()));
  for (const Text& name : behavior.Files()) FilePrintLine(kOptionsFile, name);
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes over the file itself; when that fails, the previous bytes are put back.
void SaveInPlace(const fs::path& target, const clsBehavior& behavior) {
  std::string previous = ReadAll(target);
  try {
    FileOpen(kOptionsFile, target.u16string(), OpenMode::Output);
    WriteOptions(behavior);
    FileClose(kOptionsFile);
  } catch (const RuntimeError&) {
    try {
      FileClose(kOptionsFile);
    } catch (const RuntimeError&) {
    }
    std::ofstream(target, std::ios::binary | std::ios::trunc)
        .write(previous.data(), static_cast<std::streamsize>(previous.size()));
    throw;
  }
}

}  // namespace

void SaveOptions(const Text& fileName, const clsBehavior& behavior) {
  fs::path temporary;
  try {
    if (fileName.empty()) Raise(Err::PathFileAccessError);
    if (fileName.find(u'\0') != Text::npos) Raise(Err::BadFileNameOrNumber);
    fs::path target = RealTarget(NativePath(fileName));
    if (target.filename().empty()) Raise(Err::PathFileAccessError);
    std::error_code ec;
    fs::file_status old = fs::status(target, ec);
    bool replacing = fs::exists(old);
    if (replacing) {
      // A read-only file stays as it is, whoever runs the program (the file table's rule for
      // deleting); so does a file this program may not write: opening it for appending changes
      // nothing in it, and refuses as writing in place would.
      constexpr fs::perms kWrite =
          fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
      if ((old.permissions() & kWrite) == fs::perms::none) Raise(Err::PathFileAccessError);
      FileOpen(kOptionsFile, target.u16string(), OpenMode::Append);
      FileClose(kOptionsFile);
    }
    temporary = TemporaryBeside(target);
    try {
      FileOpen(kOptionsFile, temporary.u16string(), OpenMode::Output);
    } catch (const RuntimeError&) {
      if (!replacing) throw;
      // A directory that takes no new file still lets its files be rewritten.
      temporary.clear();
      SaveInPlace(target, behavior);
      return;
    }
    WriteOptions(behavior);
    FileClose(kOptionsFile);
    if (replacing) fs::permissions(temporary, old.permissions(), ec);
    fs::rename(temporary, target, ec);
    if (ec) Raise(Err::PathFileAccessError);
    temporary.clear();
  } catch (const RuntimeError& e) {
    ReportError(u"SaveOptions()", e);
  } catch (const std::bad_alloc&) {
    ReportError(u"SaveOptions()", RuntimeError(Err::OutOfMemory));
  }
  try {
    FileClose(kOptionsFile);
  } catch (const RuntimeError&) {
  }
  if (!temporary.empty()) {
    std::error_code ec;
    fs::remove(temporary, ec);
  }
}
