#pragma once
// Something that holds a text which can be read, replaced and added to: the results box.
#include <string_view>

#include "common/Text.h"
#include "common/TextForm.h"
#include "common/Types.h"

class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual Text GetText() const = 0;
  virtual void SetText(const Text& text) = 0;
  // Appending costs time in proportion to what is appended, never a copy of the whole text.
  virtual void AppendText(const Text& text) = 0;
  // Appends lines given in the bytes they have in their file (a line of a UTF-16 file in
  // UTF-8): UTF-8 when utf8, else bytes of the ANSI code page (common/TextForm.h). A sink that
  // keeps bytes takes them as they are, without converting them to text and back.
  virtual void AppendLine(std::string_view bytes, bool utf8) {
    AppendText(utf8 ? FromUtf8(bytes) : DecodeAnsi(bytes));
  }
};

// A sink that keeps its text in memory.
class StringSink : public TextSink {
 public:
  Text GetText() const override { return text_; }
  void SetText(const Text& text) override { text_ = text; }
  void AppendText(const Text& text) override { text_ += text; }

 private:
  Text text_;
};
