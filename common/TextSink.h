#pragma once
// Something that holds a text which can be read, replaced and added to: the results box.
#include <string_view>

#include "common/Text.h"
#include "common/Types.h"

class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual Text GetText() const = 0;
  virtual void SetText(const Text& text) = 0;
  // Appending costs time in proportion to what is appended, never a copy of the whole text.
  virtual void AppendText(const Text& text) = 0;
  // Appends text given in bytes of the code page; a sink that keeps bytes takes them as they
  // are, without converting them to text and back.
  virtual void AppendBytes(std::string_view bytes) { AppendText(FromCodePage(bytes)); }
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
