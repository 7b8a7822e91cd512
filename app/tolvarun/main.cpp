// tolvarun: runs a search saved in an options file without a window, for scripts, scheduled
// jobs and the benchmarks. Results go to standard output and to the results file as the options
// say; every message box is a line on standard error.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "common/TextForm.h"
#include "common/TextSink.h"
#include "engine/SearchRun.h"
#include "engine/basTolva.h"
#include "engine/clsBehavior.h"
#include "options/basLoadOptions.h"
#include "platform/Console.h"
#include "platform/Process.h"
#include "platform/SystemText.h"
#include "runtime/Desktop.h"
#include "runtime/TrappedError.h"
#include "runtime/basErrorHandler.h"
#include "runtime/basGlobal.h"
#include "shell/basResultsFile.h"

namespace {

constexpr int kNoErrorReported = 0;
constexpr int kErrorReported = 1;
constexpr int kUsageError = 2;

const char kUsage[] =
    "Usage: tolvarun OPTIONS.tlv\n"
    "Runs the search saved in an options file (.tlv) without a window.\n"
    "Result lines go to standard output when the options send them to the window, and to the\n"
    "results file when the options say so; messages and the match count go to standard error.\n"
    "Exit status: 0 when no error was reported, 1 when one was, 2 for a usage error.\n";

// Standard output as the results box. It can only grow, so a text that is set is written after
// what is there; what it holds cannot be read back. Redirected, it takes the result lines' bytes
// as they are, each line ended as the system ends a line on standard output; a console takes
// their text.
class StandardOutput : public TextSink {
 public:
  Text GetText() const override { return {}; }
  void SetText(const Text& text) override { Write(text); }
  void AppendText(const Text& text) override { Write(text); }
  void AppendLine(std::string_view bytes, bool utf8) override {
    if (console_)
      platform::WriteConsoleText(platform::StandardStream::Output,
                                 utf8 ? FromUtf8(bytes) : DecodeAnsi(bytes));
    else
      Put(bytes);
  }
  // Writes a CR that the last piece ended with and no LF followed.
  void Finish() {
    if (waitingCr_) Raw("\r");
    waitingCr_ = false;
  }

 private:
  void Write(const Text& text) {
    if (console_) {
      platform::WriteConsoleText(platform::StandardStream::Output, text);
      return;
    }
    Put(ToCodePageOrUtf8(text));
  }
  // The results end their lines in CR LF, which becomes the system's line end here. A line may
  // come in pieces, so a CR at the end of one waits for the next to tell whether an LF follows.
  void Put(std::string_view bytes) {
    if (crLf_) return Raw(bytes);
    if (bytes.empty()) return;
    if (waitingCr_ && bytes.front() != '\n') Raw("\r");
    waitingCr_ = false;
    for (size_t from = 0;;) {
      size_t cr = bytes.find('\r', from);
      if (cr == std::string_view::npos) return Raw(bytes.substr(from));
      Raw(bytes.substr(from, cr - from));
      if (cr + 1 == bytes.size()) {
        waitingCr_ = true;
        return;
      }
      if (bytes[cr + 1] != '\n') Raw("\r");
      from = cr + 1;
    }
  }
  static void Raw(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }
  const bool console_ = platform::IsConsole(platform::StandardStream::Output);
  const bool crLf_ = platform::StandardLineEnd() == "\r\n";
  bool waitingCr_ = false;
};

// The terminal's desktop, which puts out the results written so far before each message, so
// that both come in their order when they share a terminal. In a run without a window every
// message box tells of a failure.
class RunnerDesktop : public ConsoleDesktop {
 public:
  MsgAnswer ShowMessage(const Text& prompt, MsgButtons buttons, MsgIcon icon,
                        const Text& title) override {
    std::fflush(stdout);
    return ConsoleDesktop::ShowMessage(prompt, buttons, icon, title);
  }
};

int Run(const Text& optionsFile, RunnerDesktop& desktop) {
  // The settings, with their list of names, are kept to the end of the process, which gives
  // their memory back at once: freeing a long list name by name would only cost time.
  static clsBehavior& behavior = *new clsBehavior;
  LoadOptions(optionsFile, behavior);
  // A partly loaded search could delete or overwrite a results file it was never meant to touch.
  if (desktop.MessagesShown() > 0) return kErrorReported;
  StandardOutput results;
  try {
    SearchRun run(behavior, &results);
    Integer count = Tolva(run);
    results.Finish();
    std::fflush(stdout);
    // The count first, as the window shows it before the results file is opened.
    platform::WriteStandardText(platform::StandardStream::Error, MatchCountText(count) + u"\n");
    ShowResultsFile(behavior, run.Results());
  } catch (const RuntimeError& e) {
    ReportError(u"tolvarun()", e);
  }
  results.Finish();
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    ReportError(u"tolvarun()", Err::DeviceIOError, u"Standard output could not be written");
  return desktop.MessagesShown() > 0 ? kErrorReported : kNoErrorReported;
}

}  // namespace

int main(int argc, char** argv) {
  platform::InstallSystemText();
  platform::RememberArguments(argc, argv);
  gVersion = ProgramVersion();
  platform::SetBinaryOutput();  // the results' CR LF stay as they are
  std::setvbuf(stdout, nullptr, _IOFBF, 64 * 1024);

  int first = 1;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return kNoErrorReported;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--") == 0) first = 2;  // a name that begins with "-"
  if (argc != first + 1 || (first == 1 && argv[1][0] == '-' && argv[1][1] != '\0')) {
    std::fputs(kUsage, stderr);
    return kUsageError;
  }

  RunnerDesktop desktop;
  SetDesktop(&desktop);
  int status = kErrorReported;
  try {
    status = Run(platform::ProgramArgument(argv, first), desktop);
  } catch (const ProgramEnded&) {
    status = kErrorReported;
  } catch (...) {
    ReportError(u"tolvarun", TrappedError());
  }
  std::fflush(stdout);
  SetDesktop(nullptr);
  return status;
}
