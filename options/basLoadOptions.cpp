#include "options/basLoadOptions.h"

#include <cstring>
#include <memory>
#include <string>

#include "common/Convert.h"
#include "common/RuntimeError.h"
#include "common/Text.h"
#include "runtime/Files.h"
#include "runtime/TrappedError.h"
#include "runtime/basErrorHandler.h"

namespace {
constexpr int kOptionsFile = 1;

void CloseQuietly() {
  try {
    FileClose(kOptionsFile);
  } catch (const RuntimeError&) {
  }
}

// The lines of the open options file by ReadLine's rules, read a block at a time and split at
// each CR with memchr: a list of many thousand names loads without a call per byte, and each
// line is converted once, straight from the block it lies in.
class BlockLines {
 public:
  explicit BlockLines(int fileNumber) : fileNumber_(fileNumber), block_(new char[kBlock]) {}

  Text Next() {
    if (pos_ == size_ && !Refill()) return Text();  // at the end: empty, no error
    std::string carried;  // the beginning of a line that began in an earlier block
    for (;;) {
      const char* from = block_.get() + pos_;
      const auto* cr = static_cast<const char*>(std::memchr(from, '\r', size_ - pos_));
      if (cr) {
        pos_ = static_cast<std::size_t>(cr - block_.get()) + 1;
        Text line = carried.empty()
                        ? FromCodePage(std::string_view(from, static_cast<std::size_t>(cr - from)))
                        : FromCodePage(carried.append(from, cr));
        // The character after the CR goes with it, whatever it is; the file must have one.
        if (pos_ == size_ && !Refill()) Raise(Err::InputPastEndOfFile);
        ++pos_;
        return line;
      }
      carried.append(from, size_ - pos_);
      pos_ = size_;
      // The file ends inside the line, which ReadLine reads past.
      if (!Refill()) Raise(Err::InputPastEndOfFile);
    }
  }

 private:
  static constexpr std::size_t kBlock = 64 << 10;

  bool Refill() {
    size_ = FileReadBlock(fileNumber_, block_.get(), kBlock);
    pos_ = 0;
    return size_ > 0;
  }

  const int fileNumber_;
  std::unique_ptr<char[]> block_;
  std::size_t pos_ = 0, size_ = 0;
};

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
    BlockLines lines(kOptionsFile);
    lines.Next();  // the title line says nothing that is read
    behavior.CaseSensitive(TextToBoolean(lines.Next()));
    behavior.DisplayFileNames(TextToInteger(lines.Next()));
    behavior.DisplayLineNumbers(TextToBoolean(lines.Next()));
    behavior.DisplayLineOfText(TextToBoolean(lines.Next()));
    behavior.FileToSearch(lines.Next());
    behavior.MatchesPerLine(TextToInteger(lines.Next()));
    behavior.MatchWholeWordsOnly(TextToBoolean(lines.Next()));
    behavior.OpenResultsFile(TextToBoolean(lines.Next()));
    behavior.OutputFile(lines.Next());
    behavior.OutputToFile(TextToBoolean(lines.Next()));
    behavior.OutputToForm(TextToBoolean(lines.Next()));
    behavior.Target(lines.Next());
    behavior.AppendToOutputFile(TextToBoolean(lines.Next()));
    for (Text name = lines.Next(); !name.empty(); name = lines.Next())
      behavior.FileAdd(std::move(name));
    FileClose(kOptionsFile);
  } catch (...) {
    ReportError(u"LoadOptions()", TrappedError());
    CloseQuietly();
  }
}
