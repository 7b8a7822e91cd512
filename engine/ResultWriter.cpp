#include "ResultWriter.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "Desktop.h"
#include "File.h"
#include "Files.h"
#include "RuntimeError.h"
#include "SearchAhead.h"
#include "Text.h"
#include "basErrorHandler.h"
#include "basTolva.h"
#include "basUtils.h"

TextSink* gResultsBox = nullptr;
Boolean gFileNameShown = False;

namespace {

constexpr int kResultsFile = 2;

// A result line up to this long goes out whole: one change of the box, one write to the file.
// A longer one goes in pieces of about this size, so that memory stays flat however long it is.
constexpr std::size_t kWholeLine = 1 << 20;

void CloseIgnoringErrors(int fileNumber) {
  try {
    FileClose(fileNumber);
  } catch (const RuntimeError&) {
  }
}

// The number pattern "0000" and a space, straight into bytes.
void AppendNumber(std::string& out, Long number) {
  char digits[16];
  int n = 0;
  std::int64_t v = number < 0 ? -std::int64_t{number} : number;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  if (number < 0) out += '-';
  for (int pad = n; pad < 4; ++pad) out += '0';
  while (n > 0) out += digits[--n];
  out += ' ';
}

// Buffers for every result line of every run: a line costs no allocation.
std::string& ResultBuffer() {
  static std::string buffer;
  return buffer;
}
std::string& LineBuffer() {
  static std::string buffer;
  return buffer;
}

// Whether a write to the results file failed in the run in progress: the file then gets nothing
// more, so that a full disk is reported once, not for every later write. The box still gets
// every line.
struct ResultsFile {
  bool inRun = false;
  bool failed = false;
};

ResultsFile& TheResultsFile() {
  static ResultsFile file;
  return file;
}

// Whole lines to the results file, in one write each (the file table never splits one).
void ToResultsFile(std::string_view lines) {
  ResultsFile& file = TheResultsFile();
  if (file.failed) return;
  try {
    FileWriteBytes(kResultsFile, lines);
  } catch (const RuntimeError&) {
    file.failed = file.inRun;
    throw;
  }
}

// The message for a results file that cannot be opened.
void ShowUnopenable(const clsBehavior& behavior, const RuntimeError& e) {
  MsgBox(u"Error " + DecimalText(e.Number()) + u" ( " + e.Description() + u") attepting to open <" +
             behavior.OutputFile(),
         MsgButtons::OK, MsgIcon::Critical, u"oops");
}

// Whether the results file is one of the files to search, however either name is spelled. A
// long list is looked at by the search's threads at once: each name costs a call of the system.
bool ResultsFileIsSearched(const clsBehavior& behavior) {
  const platform::FileIdentity results(behavior.OutputFile());
  if (!results.Exists()) return false;
  const std::vector<Text>& files = behavior.Files();
  std::atomic<bool> found{false};
  auto look = [&](std::size_t from, std::size_t step) {
    for (std::size_t i = from; i < files.size() && !found.load(std::memory_order_relaxed);
         i += step)
      if (results.SameAsUnchanged(files[i])) found = true;
  };
  constexpr std::size_t kNamesPerThread = 1024;
  const std::size_t threads =
      std::min<std::size_t>(SearchThreads(), files.size() / kNamesPerThread + 1);
  std::vector<std::thread> helpers;
  bool alone = false;  // a thread that cannot be had: every name is looked at here as well
  try {
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(look, t, threads);
  } catch (...) {
    alone = true;
  }
  look(0, alone ? 1 : threads);
  for (std::thread& helper : helpers) helper.join();
  return found;
}

}  // namespace

bool StartResults(clsBehavior& behavior, TextSink* box) {
  if (behavior.OutputToFile() != False) {
    const bool overwrite = behavior.AppendToOutputFile() == False;
    // Emptying it would destroy a file that was to be searched: it is refused as unusable.
    if (overwrite && ResultsFileIsSearched(behavior)) {
      ShowUnopenable(behavior, RuntimeError(Err::PathFileAccessError));
      return false;
    }
    if (overwrite && FileExists(behavior.OutputFile()) != False) {
      // Another user's file in a shared directory is not ours to delete either.
      try {
        platform::CheckSharedDirectoryRules(behavior.OutputFile());
      } catch (const RuntimeError& e) {
        ShowUnopenable(behavior, e);
        return false;
      }
      FileKill(behavior.OutputFile());
    }
    try {
      FileOpen(kResultsFile, behavior.OutputFile(), OpenMode::Append);
    } catch (const RuntimeError& e) {
      if (e.Number() > 0) {
        ShowUnopenable(behavior, e);
        return false;
      }
    }
  }
  gResultsBox = box;
  TheResultsFile() = ResultsFile{behavior.OutputToFile() != False, false};
  return true;
}

void EndResults(clsBehavior& behavior) {
  const bool failed = TheResultsFile().failed;
  TheResultsFile() = ResultsFile{};
  if (behavior.OutputToFile() == False) return;
  if (failed) {
    CloseIgnoringErrors(kResultsFile);  // the failure has been reported
    return;
  }
  // What Output wrote and the file table still held fails only now: it is Output's failure.
  try {
    FileClose(kResultsFile);
  } catch (const RuntimeError& e) {
    ReportError(u"Output()", e);
  }
}

void AbandonResults(clsBehavior& behavior) {
  TheResultsFile() = ResultsFile{};
  if (behavior.OutputToFile() != False) CloseIgnoringErrors(kResultsFile);
}

ResultWriter::ResultWriter(clsBehavior& behavior)
    : behavior_(behavior),
      toForm_(behavior.OutputToForm() != False),
      toFile_(behavior.OutputToFile() != False),
      numbers_(behavior.DisplayLineNumbers() != False),
      text_(behavior.DisplayLineOfText() != False),
      names_(behavior.DisplayFileNames()) {}

void ResultWriter::StartFile() { gFileNameShown = False; }

void ResultWriter::FileName() {
  if (gFileNameShown != False) return;
  Write(behavior_.FileToSearch(), true);
  gFileNameShown = True;
}

void ResultWriter::Result(Long number, std::string_view line) {
  if (!numbers_) {  // the line's text as it stands, without a copy
    ResultLine(text_ ? line : std::string_view());
    return;
  }
  std::string& bytes = ResultBuffer();
  bytes.clear();
  AppendResultLine(bytes, number, line, numbers_, text_);
  ResultLine(bytes);
}

void ResultWriter::ResultLine(std::string_view resultLine) {
  if (names_ == DisplayFileNames_Match) FileName();
  WriteLine(resultLine);
}

void ResultWriter::Write(const Text& text, bool lineEnd) {
  try {
    if (text.empty()) return;
    if (toForm_) {
      if (!gResultsBox) Raise(Err::ObjectNotSet);
      gResultsBox->AppendText(lineEnd ? text + u"\r\n" : text);
    }
    if (toFile_) ToResultsFile(ToCodePage(text) + "\r\n");
  } catch (...) {
    ReportError(u"Output()", TrappedError());
  }
}

// A result line in bytes of the code page, CR LF added: converted only for the box; the file
// gets the bytes.
void ResultWriter::WriteLine(std::string_view resultLine) {
  if (resultLine.empty()) return;
  boxFailed_ = fileFailed_ = false;
  boxCarry_.clear();
  LineBuffer().clear();
  for (std::size_t at = 0; at < resultLine.size(); at += kWholeLine)
    Piece(resultLine.substr(at, kWholeLine));
  Ended();
}

void ResultWriter::Began(Long number, std::string_view bytes) {
  if (names_ == DisplayFileNames_Match) FileName();
  boxFailed_ = fileFailed_ = false;
  boxCarry_.clear();
  std::string& line = LineBuffer();
  line.clear();
  AppendResultLine(line, number, {}, numbers_, false);
  Piece(bytes);
}

void ResultWriter::More(std::string_view bytes) { Piece(bytes); }

void ResultWriter::Ended() {
  std::string& line = LineBuffer();
  line += "\r\n";
  Send(line, true);
  line.clear();
}

// Gathers the bytes of a line until they fill a piece.
void ResultWriter::Piece(std::string_view bytes) {
  std::string& line = LineBuffer();
  if (line.size() + bytes.size() <= kWholeLine) {
    line.append(bytes);
    return;
  }
  Send(line, false);
  line.clear();
  if (bytes.size() < kWholeLine)
    line.append(bytes);
  else
    Send(bytes, false);
}

// A failure of the box skips the file for the rest of the line.
void ResultWriter::Send(std::string_view bytes, bool last) {
  if (boxFailed_) return;
  try {
    if (toForm_) {
      if (!gResultsBox) Raise(Err::ObjectNotSet);
      ToBox(bytes, last);
    }
  } catch (...) {
    boxFailed_ = true;
    ReportError(u"Output()", TrappedError());
    return;
  }
  if (!toFile_ || fileFailed_) return;
  try {
    ToResultsFile(bytes);
  } catch (...) {
    fileFailed_ = true;
    ReportError(u"Output()", TrappedError());
  }
}

// The box takes texts: a piece that ends inside a character keeps that character's beginning
// for the next piece, so that the line converts as it would have whole.
void ResultWriter::ToBox(std::string_view bytes, bool last) {
  std::string joined;
  if (!boxCarry_.empty()) {
    joined = boxCarry_;
    joined.append(bytes);
    bytes = joined;
    boxCarry_.clear();
  }
  const std::size_t whole = last || !CodePageIsUtf8() ? bytes.size() : CompleteUtf8Length(bytes);
  boxCarry_.assign(bytes.substr(whole));
  if (whole > 0) gResultsBox->AppendBytes(bytes.substr(0, whole));
}

void AppendResultLine(std::string& out, Long number, std::string_view line, bool numbers,
                      bool text) {
  if (numbers) AppendNumber(out, number);
  if (text) out.append(line);
}
