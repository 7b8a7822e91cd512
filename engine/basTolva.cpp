#include "basTolva.h"

#include <new>

#include "Checked.h"
#include "Desktop.h"
#include "Files.h"
#include "LineScan.h"
#include "RuntimeError.h"
#include "Text.h"
#include "basErrorHandler.h"
#include "basUtils.h"

TextSink* gResultsBox = nullptr;
Boolean gFileNameShown = False;

namespace {

constexpr int kSearchedFile = 1;
constexpr int kResultsFile = 2;
constexpr Long kObjectNotSet = 91;

// Writes the file's name (when asked to) before its first result line, then the result line.
class ResultLines : public QualifiedLines {
 public:
  explicit ResultLines(clsBehavior& behavior)
      : behavior_(behavior),
        numbers_(behavior.DisplayLineNumbers() != False),
        text_(behavior.DisplayLineOfText() != False) {}

  void Qualified(Long lineNumber, std::string_view line) override {
    if (behavior_.DisplayFileNames() == DisplayFileNames_Match) DisplayFileName(behavior_);
    Text result;
    if (numbers_) result = Format0000(lineNumber) + u" ";
    if (text_) result += FromCodePage(line);
    Output(result, behavior_, True);
  }

 private:
  clsBehavior& behavior_;
  const bool numbers_;
  const bool text_;
};

void CloseIgnoringErrors(int fileNumber) {
  try {
    FileClose(fileNumber);
  } catch (const RuntimeError&) {
  }
}

}  // namespace

Integer Tolva(clsBehavior& pBehavior, TextSink* pResultsBox) {
  const bool toFile = pBehavior.OutputToFile() != False;
  if (toFile) {
    // Not trapped: a results file that cannot be deleted ends the run in the caller's trap.
    if (pBehavior.AppendToOutputFile() == False && FileExists(pBehavior.OutputFile()) != False)
      FileKill(pBehavior.OutputFile());
    try {
      FileOpen(kResultsFile, pBehavior.OutputFile(), OpenMode::Append);
    } catch (const RuntimeError& e) {
      if (e.Number() > 0) {
        MsgBox(u"Error " + DecimalText(e.Number()) + u" ( " + e.Description() +
                   u") attepting to open <" + pBehavior.OutputFile(),
               MsgButtons::OK, MsgIcon::Critical, u"oops");
        return 0;
      }
    }
  }
  gResultsBox = pResultsBox;
  Integer total = 0;
  try {
    const Integer n = pBehavior.FileCount();
    for (Integer i = 0; i < n; ++i) total = Add16(total, SearchFile(i, pBehavior));
    if (toFile) FileClose(kResultsFile);
  } catch (const RuntimeError& e) {
    ReportError(u"Tolva()", e);
    CloseIgnoringErrors(kSearchedFile);
    if (toFile) CloseIgnoringErrors(kResultsFile);
  }
  return total;
}

Integer SearchFile(Integer pFileIndex, clsBehavior& pBehavior) {
  Integer total = 0;
  try {
    try {
      gFileNameShown = False;
      pBehavior.FileToSearch(pBehavior.FileGet(Add16(pFileIndex, 1)));
      const Text name = pBehavior.FileToSearch();
      FileOpen(kSearchedFile, name, OpenMode::Input);
      const Integer show = pBehavior.DisplayFileNames();
      if (show == DisplayFileNames_Always) DisplayFileName(pBehavior);

      ScanRules rules;
      rules.wholeWords = pBehavior.MatchWholeWordsOnly() != False;
      rules.matchesPerLine = pBehavior.MatchesPerLine();
      rules.lineNumbers = pBehavior.DisplayLineNumbers() != False;
      rules.lineText = pBehavior.DisplayLineOfText() != False;
      std::int64_t length = INT64_MAX;
      try {
        length = FileLen(name);
      } catch (const RuntimeError&) {
      }
      rules.checkLineCount = length > TheScanTuning().lineLimit;
      const Needle needle(pBehavior.Target(), pBehavior.CaseSensitive() != False);
      ResultLines sink(pBehavior);
      bool anyQualified = false;
      ScanLines(kSearchedFile, name, length == INT64_MAX ? 0 : static_cast<std::uint64_t>(length),
                needle, rules, sink, total, anyQualified);

      if (show == DisplayFileNames_NoMatch && !anyQualified) DisplayFileName(pBehavior);
      FileClose(kSearchedFile);
      return total;
    } catch (const std::bad_alloc&) {
      Raise(Err::OutOfMemory);
    }
  } catch (const RuntimeError& e) {
    if (e.Number() != Err::InputPastEndOfFile) ReportError(pBehavior.FileToSearch(), e);
    CloseIgnoringErrors(kSearchedFile);
    return total;
  }
}

void DisplayFileName(clsBehavior& pBehavior) {
  if (gFileNameShown != False) return;
  Output(pBehavior.FileToSearch(), pBehavior, True);
  gFileNameShown = True;
}

void Output(const Text& pText, clsBehavior& pBehavior, Boolean pLineEnd) {
  try {
    try {
      if (pText.empty()) return;
      if (pBehavior.OutputToForm() != False) {
        if (!gResultsBox) Raise(kObjectNotSet, u"Object variable or With block variable not set");
        gResultsBox->AppendText(pLineEnd != False ? pText + u"\r\n" : pText);
      }
      if (pBehavior.OutputToFile() != False) FilePrintLine(kResultsFile, pText);
    } catch (const std::bad_alloc&) {
      Raise(Err::OutOfMemory);
    }
  } catch (const RuntimeError& e) {
    ReportError(u"Output()", e);
  }
}
