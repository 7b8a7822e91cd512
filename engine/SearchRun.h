#pragma once
// One search run and the one way into its outputs. A run (SearchRun) holds the results box, the
// results file (file number 2) with the verdict on it (ResultsFile), whether the current file's
// name has been written, whether a write to the results file has failed, the buffers result
// lines are made in, the settings read once and the needle built once. Each searched file writes
// through a cheap FileSink, whose steps hold the file-name rules. gResultsBox and gFileNameShown
// (basTolva) show the run's box and name flag.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/TextSink.h"
#include "common/Types.h"
#include "engine/ByteSearch.h"
#include "engine/FileScan.h"
#include "engine/ResultsFile.h"
#include "engine/clsBehavior.h"

// What a run's outputs depend on, read once from the settings object.
struct RunSettings {
  bool toForm = false, toFile = false;
  Integer names = 0;  // DisplayFileNames
  ScanSettings scan;
  static RunSettings Of(const clsBehavior& behavior);
};

class OwnedFile;

class SearchRun {
 public:
  // Reads the settings; opens nothing. Outside a run (Start not called) the run writes to the
  // box given and to file number 2 as it stands, and starts from gFileNameShown.
  SearchRun(clsBehavior& behavior, TextSink* box);
  ~SearchRun();
  SearchRun(const SearchRun&) = delete;
  SearchRun& operator=(const SearchRun&) = delete;

  // Prepares the results file when results go to one (ResultsFile::Open: a failure to delete an
  // old one is not trapped and reaches the caller), then takes the box (gResultsBox) and becomes
  // the run in progress. False, after the "oops" message, when the results file cannot be
  // opened: nothing is to be searched then, and the box is not taken.
  bool Start();
  // Closes the results file; a failure to write out what it held is reported as Output's.
  void End();
  // Closes the results file after an error, ignoring errors.
  void Abandon();

  // The run in progress for these settings, if any.
  static SearchRun* Current(const clsBehavior& behavior);

  clsBehavior& Behavior() const { return behavior_; }
  const RunSettings& Settings() const { return settings_; }
  // The verdict on the results file, made by Start; none when results go to no file.
  const ResultsFile& Results() const { return results_; }
  // Built on first use, once for every file of the run: it depends only on the search text and
  // the case setting, which no file changes.
  const Needle& TheNeedle();

  // A text (when not empty) to the box, with CR LF when lineEnd, and to the file with CR LF.
  // Errors are reported as Output's own.
  void Write(const Text& text, bool lineEnd);
  // A result line made by AppendResultLine, with CR LF: up to a piece long in one change of the
  // box and one write, a longer one in pieces.
  void WriteLine(std::string_view resultLine);
  // Whole result lines, each with its CR LF, at once: one change of the box and one write. A
  // failure of the box skips the file for all of them.
  void WriteLines(std::string_view resultLines);
  // A result line whose text comes in pieces: its number and first bytes, the bytes that follow,
  // its end. Memory stays at a piece or two however long the line.
  void BeginLine(Long number, std::string_view bytes);
  void MoreLine(std::string_view bytes) { Piece(bytes); }
  void EndLine();
  // The name of the file being searched (FileToSearch), unless it has been written for it.
  void FileName();
  void NewFile() { NameShown(false); }
  // A buffer for making one result line in.
  std::string& LineBuffer() { return made_; }

 private:
  void NameShown(bool shown);
  void ToResultsFile(std::string_view lines);
  void Piece(std::string_view bytes);
  void Send(std::string_view bytes, bool last);
  void LetFile();
  void ToBox(std::string_view bytes, bool last);

  clsBehavior& behavior_;
  TextSink* box_;
  const RunSettings settings_;
  std::optional<Needle> needle_;
  ResultsFile results_;
  // The results file's number while the run holds it open.
  std::unique_ptr<OwnedFile> resultsNumber_;
  bool started_ = false;
  bool nameShown_;
  bool writeFailed_ = false;  // the results file gets nothing more in this run
  std::string made_, line_;
  // Of the line being written: a sink that failed gets none of the rest (the box failing, the
  // file neither), and the beginning of a character that the next piece ends (UTF-8).
  bool boxFailed_ = false, fileFailed_ = false;
  bool holding_ = false;  // the results file, for the rest of a line in pieces
  std::string boxCarry_;
  SearchRun* outer_ = nullptr;  // the run in progress before this one started
};

// A result line in bytes of the code page: the number pattern "0000" and a space when numbers
// are shown, then the line's text when it is shown.
void AppendResultLine(std::string& out, Long number, std::string_view line, bool numbers,
                      bool text);

// The results of one searched file, in its steps: made when the file's turn comes, Opened once
// it is open (the name first when names are always shown), a qualifying line (the name first
// when names go with the first match), and Finished when the scan ended without an error (the
// name when names go with no match and none qualified).
class FileSink : public QualifiedLines {
 public:
  explicit FileSink(SearchRun& run) : run_(run), names_(run.Settings().names) { run.NewFile(); }

  void Opened() {
    if (names_ == DisplayFileNames_Always) run_.FileName();
  }
  void Qualified(Long number, std::string_view line) override;
  void Began(Long number, std::string_view bytes) override {
    if (names_ == DisplayFileNames_Match) run_.FileName();
    run_.BeginLine(number, bytes);
  }
  void More(std::string_view bytes) override { run_.MoreLine(bytes); }
  void Ended() override { run_.EndLine(); }
  void Made(std::string_view resultLines) override {
    if (names_ == DisplayFileNames_Match) run_.FileName();
    run_.WriteLines(resultLines);
  }
  // The same for a result line already made by AppendResultLine.
  void ResultLine(std::string_view resultLine) {
    if (names_ == DisplayFileNames_Match) run_.FileName();
    run_.WriteLine(resultLine);
  }
  void Finished(bool anyQualified) {
    if (names_ == DisplayFileNames_NoMatch && !anyQualified) run_.FileName();
  }

 private:
  SearchRun& run_;
  const Integer names_;
};
