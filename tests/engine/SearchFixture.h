#pragma once
// A search over fixture files written by the test: settings that show every qualifying line in
// a string box, and a recorder in place of the desktop.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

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

#ifndef _WIN32
  // Searches in a child process, between what before sets up there (its limits) and what after
  // puts back, and answers the child's report: the total, the box and the messages, a line each.
  // Empty when the child did not end by itself (a crash, or a read that waited until its alarm).
  std::string SearchInAChild(
      const std::function<void()>& before, const std::function<void()>& after = [] {}) {
    std::filesystem::remove(dir.path() / "report.txt");
    const pid_t child = fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
      before();
      const Integer total = Tolva(behavior, &box);
      after();
      std::string report = std::to_string(total) + "\n" + Box();
      for (const std::string& message : desktop.Texts()) report += message + "\n";
      dir.Write("report.txt", report);
      _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return "";
    return dir.Read("report.txt");
  }
#endif

  std::string Box() const { return ToUtf8(box.GetText()); }
  std::string Name(const std::string& leaf) const { return ToUtf8(dir.Name(leaf)); }

  TempDir dir;
  RecordingDesktop desktop;
  StringSink box;
  clsBehavior behavior;
  std::mt19937 random{20261222};
};
