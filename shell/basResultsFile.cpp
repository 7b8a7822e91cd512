#include "shell/basResultsFile.h"

#include <limits>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "runtime/Desktop.h"
#include "runtime/basErrorHandler.h"

Text GetTempDirectory() {
  const char16_t separator = platform::PathSeparator();
  Text none;
  std::uint32_t n = platform::QueryTempPath(0, none);
  Text buffer(n, u'\0');
  if (n > 0) platform::QueryTempPath(n, buffer);
  Text kept = n > 0 ? buffer.substr(0, n - 1) : Text();
  if (kept.empty()) return Text(1, separator);
  if (kept.back() != separator) kept += separator;
  return kept;
}

namespace {
Text ResultsFileName(const Text& directory, Integer counter) {
  return directory + u"Tolva" + Format0000(counter) + u".txt";
}
}  // namespace

Text GenerateOutputFileName() {
  const Text directory = GetTempDirectory();
  constexpr Integer kLast = std::numeric_limits<Integer>::max();
  for (Integer counter = 1;; ++counter) {
    Text name = ResultsFileName(directory, counter);
    if (!platform::OrdinaryFileExists(name)) return name;
    if (counter == kLast) break;
  }
  Raise(Err::FileAlreadyExists, u"Every results file name from " + ResultsFileName(directory, 1) +
                                    u" to " + ResultsFileName(directory, kLast) + u" is taken");
}

Long ShellOpen(const Text& pFilename) {
  platform::Shell& shell = platform::TheShell();
  // The root directory, so that the opened program holds no directory of ours.
  const Text workingDirectory = platform::PathSeparator() == u'\\' ? u"C:\\" : u"/";
  return shell.Execute(shell.DesktopWindow(), u"Open", pFilename, u"", workingDirectory,
                       platform::kShowNormal);
}

Text ShellErrorText(Long code) {
  switch (code) {
    case 2:
      return u"File not found";
    case 3:
      return u"Path not found";
    case 5:
      return u"Access denied";
    case 8:
      return u"Out of memory";
    case 11:
      return u"Invalid EXE file or error in EXE image";
    case 26:
      return u"A sharing violation occurred";
    case 27:
      return u"Incomplete or invalid file association";
    case 28:
      return u"DDE Time out";
    case 29:
      return u"DDE transaction failed";
    case 30:
      return u"DDE busy";
    case 31:
      return u"No association for file extension";
    case 32:
      return u"DLL not found";
    default:
      return u"Unknown error";
  }
}

void ShowResultsFile(const clsBehavior& pBehavior, const ResultsFile& pVerdict) {
  if (pBehavior.OpenResultsFile() == False) return;
  // A results file the run refused holds nothing of this search, and may be another user's.
  if (pVerdict.Refused()) return;
  // A results file is opened as a document. One that the shell would run (an options file can
  // name evil.bat) is not opened at all.
  if (platform::RunsWhenOpened(pBehavior.OutputFile())) {
    ReportError(u"ShowResultsFile()", Err::PermissionDenied,
                StandardDescription(Err::PermissionDenied) + u": " + pBehavior.OutputFile() +
                    u" would run a program when opened");
    return;
  }
  Long r = ShellOpen(pBehavior.OutputFile());
  if (r > 32) return;
  MsgBox(ShellErrorText(r), MsgButtons::OK, MsgIcon::None, AppTitle());
}
