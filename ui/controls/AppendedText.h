#pragma once
// The text appended to multi-line boxes, shown in batches: the first text appended to a box since
// it was last shown to its end puts the box in a queue, and the backend shows what waits, at the
// end of what the box shows, at its next processing of events at the latest (FlushAppendedText),
// with whatever was appended until then. A backend's text box binding is one of these.
#include <cstddef>

#include "common/Types.h"
#include "ui/controls/TextBox.h"

class AppendedText {
 public:
  explicit AppendedText(TextBox& box) : box_(box) {}
  virtual ~AppendedText();
  AppendedText(const AppendedText&) = delete;
  AppendedText& operator=(const AppendedText&) = delete;

  // For the box's change Appended at index: queues the box when index is where its unshown text
  // begins. True then: the caller asks its toolkit for a FlushAppendedText.
  bool Queue(int index);
  // Shows what was appended since the last time at the end, without touching the rest.
  void Flush();

 protected:
  // Whether the binding still shows its box.
  virtual bool Showing() const = 0;
  // Adds text from its character from on at the end of what the window shows.
  virtual void ShowFrom(const Text& text, std::size_t from) = 0;

 private:
  TextBox& box_;
};

// Shows what waits in every queued box, in the order they were queued.
void FlushAppendedText();
