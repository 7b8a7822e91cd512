#pragma once
// The sinks of a run's results: the results box (gResultsBox), the results file (file number 2)
// and whether the current file's name has been written (gFileNameShown). Every result line and
// every file name passes through here.
#include <string>
#include <string_view>

#include "FileScan.h"
#include "TextSink.h"
#include "Types.h"
#include "clsBehavior.h"

// Prepares the results file when results go to one (an old one deleted unless appended to;
// a failure to delete it is not trapped and reaches the caller), then takes note of the box.
// False, after the "oops" message, when the results file cannot be opened: nothing is to be
// searched then, and the box is not taken.
bool StartResults(clsBehavior& behavior, TextSink* box);
// Closes the results file; a failure to write out what it held is reported as Output's.
void EndResults(clsBehavior& behavior);
// Closes the results file after an error, ignoring errors.
void AbandonResults(clsBehavior& behavior);

// A result line in bytes of the code page: the number pattern "0000" and a space when numbers
// are shown, then the line's text when it is shown.
void AppendResultLine(std::string& out, Long number, std::string_view line, bool numbers,
                      bool text);

// Writes the results of one file, with the settings read once.
class ResultWriter : public QualifiedLines {
 public:
  explicit ResultWriter(clsBehavior& behavior);

  // A new file: its name has not been written.
  void StartFile();
  // The file's name, unless it has been written for this file.
  void FileName();
  // A qualifying line, given by its number and its bytes: the file's name first when names go
  // with the first match, then the result line.
  void Result(Long number, std::string_view line);
  void Qualified(Long number, std::string_view line) override { Result(number, line); }
  void Began(Long number, std::string_view bytes) override;
  void More(std::string_view bytes) override;
  void Ended() override;
  // The same for a result line already made by AppendResultLine.
  void ResultLine(std::string_view resultLine);
  // A text (when not empty) to the box, with CR LF when lineEnd, and to the file with CR LF.
  // Errors are reported as Output's own.
  void Write(const Text& text, bool lineEnd);

 private:
  void WriteLine(std::string_view line);
  void Piece(std::string_view bytes);
  void Send(std::string_view bytes, bool last);
  void ToBox(std::string_view bytes, bool last);

  clsBehavior& behavior_;
  const bool toForm_, toFile_, numbers_, text_;
  const Integer names_;
  // Of the line being written: a sink that failed gets none of the rest (the box failing, the
  // file neither), and the beginning of a character that the next piece ends (UTF-8).
  bool boxFailed_ = false, fileFailed_ = false;
  std::string boxCarry_;
};
