#include "ui/controls/AppendedText.h"

#include <vector>

namespace {
std::vector<AppendedText*> gPendingText;
}  // namespace

AppendedText::~AppendedText() { std::erase(gPendingText, this); }

bool AppendedText::Queue(int index) {
  if (box_.UnshownFrom() != static_cast<std::size_t>(index)) return false;
  gPendingText.push_back(this);
  return true;
}

void AppendedText::Flush() {
  if (!Showing() || box_.Unshown().empty()) return;
  const Text& text = box_.GetTextRef();
  const std::size_t from = box_.UnshownFrom();
  box_.MarkShown();
  ShowFrom(text, from);
}

void FlushAppendedText() {
  std::vector<AppendedText*> pending;
  pending.swap(gPendingText);
  for (AppendedText* text : pending) text->Flush();
}
