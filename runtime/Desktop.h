#pragma once
// The desktop services the program asks for: message boxes, the screen's pointer, processing of
// waiting events, the system's file dialogs and the end of the program. The window installs the
// toolkit's implementation, the console runner a terminal one, and tests a recorder.
#include <exception>

#include "common/ScopedSeam.h"
#include "common/Types.h"

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgAnswer { OK, Cancel, Yes, No, Retry };
enum class Pointer { Default, Hourglass };

// What a file-dialog component hands to the system's dialog.
struct FileDialogRequest {
  bool save = false;
  Text fileName;    // the start name
  Text defaultExt;  // given to a name typed without an extension
  Text filter;
  Text initDir;
  Text dialogTitle;
  Long flags = 0;  // the Windows open-dialog flags (OFN_...)
  Integer maxFileSize = 260;
};

namespace OFN {
constexpr Long NoChangeDir = 0x8;
constexpr Long AllowMultiSelect = 0x200;
constexpr Long FileMustExist = 0x1000;
constexpr Long ShareAware = 0x4000;
constexpr Long Explorer = 0x80000;
}  // namespace OFN

struct FileDialogAnswer {
  bool chosen = false;
  // One full name, or with several files chosen: the directory, NUL, and each name, NUL-separated.
  Text fileName;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual MsgAnswer ShowMessage(const Text& prompt, MsgButtons buttons, MsgIcon icon,
                                const Text& title) = 0;
  virtual void SetPointer(Pointer pointer) = 0;
  virtual void DoEvents() = 0;
  virtual FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) = 0;
  // The program is ending: close every window. EndProgram() calls this and then unwinds.
  virtual void EndProgram() = 0;
};

// The desktop in force; a terminal one until another is installed.
Desktop& TheDesktop();
// Replaces the desktop (nullptr puts the terminal one back) and answers the one it replaced.
Desktop* SetDesktop(Desktop* desktop);
// A desktop in force while it lives (tests: a recorder).
using ScopedDesktop = ScopedSeam<Desktop, &SetDesktop>;

// The program's title, which message boxes without a title of their own show.
Text AppTitle();

MsgAnswer MsgBox(const Text& prompt, MsgButtons buttons = MsgButtons::OK,
                 MsgIcon icon = MsgIcon::None, const Text& title = AppTitle());

// Thrown by EndProgram(): no further code of the program runs; whoever started the program
// (main(), the event loop's guard, a test) catches it.
struct ProgramEnded : std::exception {
  const char* what() const noexcept override { return "program ended"; }
};

// Ends the program at once: every file number is closed, the desktop closes its windows, and
// ProgramEnded unwinds to the caller of the program.
[[noreturn]] void EndProgram();
// Whether EndProgram() has run: the caller of the program then starts no event loop.
bool ProgramHasEnded();
void ResetProgramEnded();  // tests

// Prints each message box as one line to standard error, title, ": ", text; answers OK, or Yes
// where there is no OK; file dialogs are cancelled.
class ConsoleDesktop : public Desktop {
 public:
  MsgAnswer ShowMessage(const Text& prompt, MsgButtons buttons, MsgIcon icon,
                        const Text& title) override;
  void SetPointer(Pointer) override {}
  void DoEvents() override {}
  FileDialogAnswer ShowFileDialog(const FileDialogRequest&) override { return {}; }
  void EndProgram() override {}
  int MessagesShown() const { return shown_; }

 private:
  int shown_ = 0;
};
