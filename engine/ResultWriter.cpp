#include "engine/ResultWriter.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "engine/BlockSource.h"
#include "engine/basTolva.h"
#include "platform/File.h"
#include "platform/Shell.h"
#include "runtime/Desktop.h"
#include "runtime/Files.h"
#include "runtime/TrappedError.h"
#include "runtime/basErrorHandler.h"
#include "runtime/basUtils.h"

TextSink* gResultsBox = nullptr;
Boolean gFileNameShown = False;

namespace {

// Whether the last run that sent results to a file refused that file as unusable.
bool gResultsFileRefused = false;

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

// The run in progress: Output, DisplayFileName and SearchFile go through it.
SearchRun* gCurrentRun = nullptr;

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

// The message for a results file that cannot be opened.
void ShowUnopenable(const clsBehavior& behavior, const RuntimeError& e) {
  gResultsFileRefused = e.Number() == Err::PathFileAccessError;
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

RunSettings RunSettings::Of(const clsBehavior& behavior) {
  RunSettings s;
  s.toForm = behavior.OutputToForm() != False;
  s.toFile = behavior.OutputToFile() != False;
  s.names = behavior.DisplayFileNames();
  s.scan = ScanSettings::Of(behavior);
  return s;
}

SearchRun::SearchRun(clsBehavior& behavior, TextSink* box)
    : behavior_(behavior),
      box_(box),
      settings_(RunSettings::Of(behavior)),
      nameShown_(gFileNameShown != False) {}

SearchRun::~SearchRun() {
  if (started_) gCurrentRun = outer_;
}

SearchRun* SearchRun::Current(const clsBehavior& behavior) {
  return gCurrentRun && &gCurrentRun->behavior_ == &behavior ? gCurrentRun : nullptr;
}

const Needle& SearchRun::TheNeedle() {
  if (!needle_) needle_.emplace(behavior_.Target(), behavior_.CaseSensitive() != False);
  return *needle_;
}

bool SearchRun::Start() {
  gResultsFileRefused = false;
  if (settings_.toFile) {
    const bool overwrite = behavior_.AppendToOutputFile() == False;
    // Results that would later be run as commands (a start-up script, an autostart entry, a
    // batch file, or added to a program) would let an options file from someone else run its
    // search text. A file that is replaced loses what made it run; one that is added to keeps it.
    if (platform::ReadAsCommands(behavior_.OutputFile()) ||
        (!overwrite && platform::RunsWhenOpened(behavior_.OutputFile()))) {
      ShowUnopenable(behavior_, RuntimeError(Err::PathFileAccessError));
      return false;
    }
    // Emptying it would destroy a file that was to be searched: it is refused as unusable.
    if (overwrite && ResultsFileIsSearched(behavior_)) {
      ShowUnopenable(behavior_, RuntimeError(Err::PathFileAccessError));
      return false;
    }
    if (overwrite && FileExists(behavior_.OutputFile()) != False) {
      // Another user's file in a shared directory is not ours to delete either.
      try {
        platform::CheckSharedDirectoryRules(behavior_.OutputFile());
      } catch (const RuntimeError& e) {
        ShowUnopenable(behavior_, e);
        return false;
      }
      FileKill(behavior_.OutputFile());
    }
    try {
      FileOpen(kResultsFile, behavior_.OutputFile(), OpenMode::Append);
    } catch (const RuntimeError& e) {
      if (e.Number() > 0) {
        ShowUnopenable(behavior_, e);
        return false;
      }
    }
  }
  gResultsBox = box_;
  outer_ = gCurrentRun;
  gCurrentRun = this;
  started_ = true;
  writeFailed_ = false;
  return true;
}

void SearchRun::End() {
  if (!settings_.toFile) return;
  if (writeFailed_) {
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

bool ResultsFileRefused() { return gResultsFileRefused; }

void SearchRun::Abandon() {
  if (settings_.toFile) CloseIgnoringErrors(kResultsFile);
}

void SearchRun::NameShown(bool shown) {
  nameShown_ = shown;
  gFileNameShown = shown ? True : False;
}

void SearchRun::FileName() {
  if (nameShown_) return;
  Write(behavior_.FileToSearch(), true);
  NameShown(true);
}

// Whole lines to the results file, in one write each (the file table never splits one). Once a
// write has failed in a run, the file gets nothing more, so that a full disk is reported once,
// not for every later write; the box still gets every line.
void SearchRun::ToResultsFile(std::string_view lines) {
  if (writeFailed_) return;
  try {
    FileWriteBytes(kResultsFile, lines);
  } catch (const RuntimeError&) {
    writeFailed_ = started_;
    throw;
  }
}

void SearchRun::Write(const Text& text, bool lineEnd) {
  try {
    if (text.empty()) return;
    if (settings_.toForm) {
      if (!box_) Raise(Err::ObjectNotSet);
      box_->AppendText(lineEnd ? text + u"\r\n" : text);
    }
    if (settings_.toFile) ToResultsFile(ToCodePage(text) + "\r\n");
  } catch (...) {
    ReportError(u"Output()", TrappedError());
  }
}

// A result line in bytes of the code page, CR LF added: converted only for the box; the file
// gets the bytes.
void SearchRun::WriteLine(std::string_view resultLine) {
  if (resultLine.empty()) return;
  boxFailed_ = fileFailed_ = false;
  boxCarry_.clear();
  line_.clear();
  for (std::size_t at = 0; at < resultLine.size(); at += kWholeLine)
    Piece(resultLine.substr(at, kWholeLine));
  EndLine();
}

void SearchRun::BeginLine(Long number, std::string_view bytes) {
  boxFailed_ = fileFailed_ = false;
  boxCarry_.clear();
  line_.clear();
  AppendResultLine(line_, number, {}, settings_.scan.numbered, false);
  Piece(bytes);
}

void SearchRun::EndLine() {
  line_ += "\r\n";
  Send(line_, true);
  line_.clear();
}

// Gathers the bytes of a line until they fill a piece.
void SearchRun::Piece(std::string_view bytes) {
  if (line_.size() + bytes.size() <= kWholeLine) {
    line_.append(bytes);
    return;
  }
  Send(line_, false);
  line_.clear();
  if (bytes.size() < kWholeLine)
    line_.append(bytes);
  else
    Send(bytes, false);
}

// A failure of the box skips the file for the rest of the line.
void SearchRun::Send(std::string_view bytes, bool last) {
  if (boxFailed_) return;
  try {
    if (settings_.toForm) {
      if (!box_) Raise(Err::ObjectNotSet);
      ToBox(bytes, last);
    }
  } catch (...) {
    boxFailed_ = true;
    ReportError(u"Output()", TrappedError());
    return;
  }
  if (!settings_.toFile || fileFailed_) return;
  try {
    ToResultsFile(bytes);
  } catch (...) {
    fileFailed_ = true;
    ReportError(u"Output()", TrappedError());
  }
}

// The box takes texts: a piece that ends inside a character keeps that character's beginning
// for the next piece, so that the line converts as it would have whole.
void SearchRun::ToBox(std::string_view bytes, bool last) {
  std::string joined;
  if (!boxCarry_.empty()) {
    joined = boxCarry_;
    joined.append(bytes);
    bytes = joined;
    boxCarry_.clear();
  }
  const std::size_t whole = last || !CodePageIsUtf8() ? bytes.size() : CompleteUtf8Length(bytes);
  boxCarry_.assign(bytes.substr(whole));
  if (whole > 0) box_->AppendBytes(bytes.substr(0, whole));
}

void FileSink::Qualified(Long number, std::string_view line) {
  const ScanSettings& scan = run_.Settings().scan;
  if (!scan.numbered) {  // the line's text as it stands, without a copy
    ResultLine(scan.wantText ? line : std::string_view());
    return;
  }
  std::string& bytes = run_.LineBuffer();
  bytes.clear();
  AppendResultLine(bytes, number, line, scan.numbered, scan.wantText);
  ResultLine(bytes);
}

void AppendResultLine(std::string& out, Long number, std::string_view line, bool numbers,
                      bool text) {
  if (numbers) AppendNumber(out, number);
  if (text) out.append(line);
}
