#pragma once
// A search over fixture files written by the test: settings that show every qualifying line in
// a string box, and a recorder in place of the desktop.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/Text.h"
#include "common/TextSink.h"
#include "engine/BlockSource.h"
#include "engine/basTolva.h"
#include "engine/clsBehavior.h"
#include "runtime/Files.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/TempDir.h"

class SearchFixture : public ::testing::Test {
 protected:
  SearchFixture() { Reset(); }
  // Fresh settings (results to the box, the text of each line, case sensitive), an empty box
  // and no messages.
  void Reset() {
    behavior = clsBehavior();
    behavior.OutputToForm(True);
    behavior.DisplayLineOfText(True);
    behavior.CaseSensitive(True);
    box.SetText(u"");
    desktop.messages.clear();
  }
  void TearDown() override {
    FileCloseAll();
    TheScanTuning() = ScanTuning{};
  }

  // Adds a file with the given bytes to the list.
  Text AddFile(const std::string& leaf, const std::string& bytes) {
    Text name = dir.Write(leaf, bytes);
    behavior.FileAdd(name);
    return name;
  }
  // Searches one file of the given bytes for target.
  Integer Search(const std::string& bytes, const Text& target) {
    AddFile("f.txt", bytes);
    behavior.Target(target);
    return Tolva(behavior, &box);
  }
  // Random choices for the tests that compare paths on many generated files: the same seed in
  // every test, so a failure repeats.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  std::string Bytes(const std::string& alphabet, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += alphabet[Pick(static_cast<int>(alphabet.size()))];
    return s;
  }

  std::string Box() const { return ToUtf8(box.GetText()); }
  std::string Name(const std::string& leaf) const { return ToUtf8(dir.Name(leaf)); }

  TempDir dir;
  RecordingDesktop desktop;
  StringSink box;
  clsBehavior behavior;
  std::mt19937 random{20261222};
};
