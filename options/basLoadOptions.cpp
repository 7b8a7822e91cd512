#include "options/basLoadOptions.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/Convert.h"
#include "common/RuntimeError.h"
#include "common/Text.h"
#include "common/TextForm.h"
#include "options/OptionFields.h"
#include "runtime/Files.h"
#include "runtime/TrappedError.h"
#include "runtime/basErrorHandler.h"

namespace {
constexpr int kOptionsFile = 1;

// What a line holds: a name of a file, or any other text.
enum class Kind { Text, Name };

// The lines of the open options file by ReadLine's rules, in the form its first bytes tell
// (common/TextForm.h). An 8-bit file is read a block at a time and split at each CR with memchr:
// a list of many thousand names loads without a call per byte, and each line is converted once,
// straight from the block it lies in. A UTF-16 file is read whole and split the same way at its
// CR units.
class OptionLines {
 public:
  explicit OptionLines(int fileNumber) : fileNumber_(fileNumber), block_(new char[kBlock]) {
    // Enough of the file to tell its mark by.
    for (std::size_t got = 1; size_ < 3 && got > 0; size_ += got)
      got = FileReadBlock(fileNumber_, block_.get() + size_, kBlock - size_);
    const FormStart start = DetectForm(std::string_view(block_.get(), size_));
    form_ = start.form;
    pos_ = start.markLength;
    if (!IsUtf16(form_)) return;
    std::string bytes(block_.get() + pos_, size_ - pos_);
    while (Refill()) bytes.append(block_.get(), size_);
    wide_ = DecodeUtf16(bytes, form_ == TextForm::Utf16BE);
  }

  Text Next(Kind kind) {
    if (IsUtf16(form_)) return NextWide();
    if (pos_ == size_ && !Refill()) return Text();  // at the end: empty, no error
    std::string carried;  // the beginning of a line that began in an earlier block
    for (;;) {
      const char* from = block_.get() + pos_;
      const auto* cr = static_cast<const char*>(std::memchr(from, '\r', size_ - pos_));
      if (cr) {
        pos_ = static_cast<std::size_t>(cr - block_.get()) + 1;
        Text line = carried.empty()
                        ? Decoded(std::string_view(from, static_cast<std::size_t>(cr - from)), kind)
                        : Decoded(carried.append(from, cr), kind);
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

  Text Decoded(std::string_view bytes, Kind kind) const {
    return OptionsLineText(bytes, form_ == TextForm::Utf8Mark, kind == Kind::Name);
  }
  bool Refill() {
    size_ = FileReadBlock(fileNumber_, block_.get(), kBlock);
    pos_ = 0;
    return size_ > 0;
  }

  Text NextWide() {
    if (widePos_ == wide_.size()) return Text();
    const std::size_t cr = wide_.find(u'\r', widePos_);
    // The file ends inside the line, or right after its CR.
    if (cr == Text::npos || cr + 1 == wide_.size()) Raise(Err::InputPastEndOfFile);
    Text line = wide_.substr(widePos_, cr - widePos_);
    widePos_ = cr + 2;
    return line;
  }

  const int fileNumber_;
  std::unique_ptr<char[]> block_;
  std::size_t pos_ = 0, size_ = 0;
  TextForm form_ = TextForm::Plain;
  Text wide_;  // a UTF-16 file's text
  std::size_t widePos_ = 0;
};

}  // namespace

Text OptionsLineText(std::string_view bytes, bool utf8Mark, bool name) {
  if (utf8Mark) return DecodeUtf8Line(bytes);
  if (name && CodePageIsUtf8() && !IsValidUtf8(bytes)) return FromUtf8(bytes);
  return DecodeLine(bytes);
}

// The line's bytes are converted as a whole, because in UTF-8 a character may take several.
Text ReadLine(Integer fileNumber) {
  std::string bytes;
  while (!FileEof(fileNumber)) {
    unsigned char b = FileReadByte(fileNumber);
    if (b == '\r' || FileEof(fileNumber)) {
      FileReadByte(fileNumber);
      return DecodeLine(bytes);
    }
    bytes += static_cast<char>(b);
  }
  return DecodeLine(bytes);
}

void LoadOptions(const Text& fileName, clsBehavior& behavior) {
  try {
    // Closed on every way out; after an error, before the error is reported.
    OwnedFile file(kOptionsFile, fileName, OpenMode::Input);
    OptionLines lines(kOptionsFile);
    auto text = [&lines] { return lines.Next(Kind::Text); };
    auto name = [&lines] { return lines.Next(Kind::Name); };
    text();  // the title line says nothing that is read
    for (const OptionField& field : OptionFields())
      field.Parse(behavior, field.form == OptionForm::Name ? name() : text());
    for (Text file = name(); !file.empty(); file = name()) behavior.FileAdd(std::move(file));
    file.Close();
  } catch (...) {
    ReportError(u"LoadOptions()", TrappedError());
  }
}
