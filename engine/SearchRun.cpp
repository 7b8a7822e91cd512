#include "engine/SearchRun.h"

#include <memory>
#include <new>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "common/TextForm.h"
#include "engine/BlockSource.h"
#include "engine/basTolva.h"
#include "runtime/Desktop.h"
#include "runtime/Files.h"
#include "runtime/TrappedError.h"
#include "runtime/basErrorHandler.h"

namespace {

constexpr int kResultsFile = 2;

// A result line up to this long goes out whole: one change of the box, one write to the file.
// A longer one goes in pieces of about this size, so that memory stays flat however long it is.
constexpr std::size_t kWholeLine = 1 << 20;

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
  MsgBox(u"Error " + DecimalText(e.Number()) + u" ( " + e.Description() + u") attepting to open <" +
             behavior.OutputFile(),
         MsgButtons::OK, MsgIcon::Critical, u"oops");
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
  if (settings_.toFile) {
    results_ = ResultsFile::Open(behavior_, kResultsFile);
    if (!results_.IsOpen()) {
      ShowUnopenable(behavior_, *results_.Failure());
      return false;
    }
    resultsNumber_ = std::make_unique<OwnedFile>(kResultsFile);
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
  LetFile();
  if (!resultsNumber_) return;
  if (writeFailed_) {
    resultsNumber_.reset();  // the failure has been reported
    return;
  }
  // What Output wrote and the file table still held fails only now: it is Output's failure.
  try {
    resultsNumber_->Close();
  } catch (const RuntimeError& e) {
    ReportError(u"Output()", e);
  }
  resultsNumber_.reset();
}

void SearchRun::Abandon() { resultsNumber_.reset(); }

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
    if (settings_.toFile) ToResultsFile(ToCodePageOrUtf8(text) + "\r\n");
  } catch (...) {
    ReportError(u"Output()", TrappedError());
  }
}

// A result line in bytes of the code page, CR LF added: converted only for the box; the file
// gets the bytes.
void SearchRun::WriteLine(std::string_view resultLine) {
  if (resultLine.empty()) return;
  LetFile();
  boxFailed_ = fileFailed_ = false;
  boxCarry_.clear();
  line_.clear();
  for (std::size_t at = 0; at < resultLine.size(); at += kWholeLine)
    Piece(resultLine.substr(at, kWholeLine));
  EndLine();
}

void SearchRun::WriteLines(std::string_view resultLines) {
  if (resultLines.empty()) return;
  LetFile();
  boxFailed_ = fileFailed_ = false;
  boxCarry_.clear();
  Send(resultLines, true);
}

void SearchRun::BeginLine(Long number, std::string_view bytes) {
  LetFile();  // a line that never ended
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

// A failure of the box skips the file for the rest of the line. A line that goes to the file in
// several writes holds it from its first piece to its end (FileHold), so that other runs
// appending to the same file cannot write into the middle of it.
void SearchRun::Send(std::string_view bytes, bool last) {
  if (boxFailed_) return LetFile();
  try {
    if (settings_.toForm) {
      if (!box_) Raise(Err::ObjectNotSet);
      ToBox(bytes, last);
    }
  } catch (...) {
    boxFailed_ = true;
    LetFile();
    ReportError(u"Output()", TrappedError());
    return;
  }
  if (!settings_.toFile || fileFailed_) return;
  try {
    if (!last && !holding_ && !writeFailed_) {
      FileHold(kResultsFile);
      holding_ = true;
    }
    ToResultsFile(bytes);
    if (last && holding_) {
      holding_ = false;
      FileLet(kResultsFile);
    }
  } catch (...) {
    fileFailed_ = true;
    LetFile();
    ReportError(u"Output()", TrappedError());
  }
}

void SearchRun::LetFile() {
  if (!holding_) return;
  holding_ = false;
  try {
    FileLet(kResultsFile);
  } catch (const RuntimeError&) {
    writeFailed_ = started_;  // reported with the line's failure, or at the end
  }
}

// The box takes each line's bytes with its form: UTF-8 when they are valid UTF-8 (every line
// of a UTF-16 file is, read as UTF-8), else ANSI. A piece that ends inside a character keeps that
// character's beginning for the next piece, so that the line converts as it would have whole.
void SearchRun::ToBox(std::string_view bytes, bool last) {
  std::string joined;
  if (!boxCarry_.empty()) {
    joined = boxCarry_;
    joined.append(bytes);
    bytes = joined;
    boxCarry_.clear();
  }
  const std::size_t whole = last ? bytes.size() : CompleteUtf8Length(bytes);
  boxCarry_.assign(bytes.substr(whole));
  // Each line in its own form (a batch of made lines may mix them); neighbours of one form go
  // together. A result line holds no line end but its CR LF.
  const std::string_view piece = bytes.substr(0, whole);
  std::size_t run = 0;
  bool runUtf8 = true;
  for (std::size_t from = 0; from < piece.size();) {
    const std::size_t lf = piece.find('\n', from);
    const std::size_t end = lf == std::string_view::npos ? piece.size() : lf + 1;
    const bool utf8 = IsValidUtf8(piece.substr(from, end - from));
    if (from > run && utf8 != runUtf8) {
      box_->AppendLine(piece.substr(run, from - run), runUtf8);
      run = from;
    }
    runUtf8 = utf8;
    from = end;
  }
  if (run < piece.size()) box_->AppendLine(piece.substr(run), runUtf8);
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
