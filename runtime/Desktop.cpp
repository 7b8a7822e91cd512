#include "runtime/Desktop.h"

#include <cstdio>
#include <string>
#include <utility>

#include "common/Text.h"
#include "platform/Console.h"
#include "runtime/Files.h"

namespace {
ConsoleDesktop gConsole;
Desktop* gDesktop = &gConsole;
bool gEnded = false;
}  // namespace

Desktop& TheDesktop() { return *gDesktop; }
Desktop* SetDesktop(Desktop* desktop) {
  return std::exchange(gDesktop, desktop ? desktop : &gConsole);
}

Text AppTitle() { return u"Tolva"; }

MsgAnswer MsgBox(const Text& prompt, MsgButtons buttons, MsgIcon icon, const Text& title) {
  return TheDesktop().ShowMessage(prompt, buttons, icon, title);
}

bool ProgramHasEnded() { return gEnded; }
void ResetProgramEnded() { gEnded = false; }

void EndProgram() {
  gEnded = true;
  FileCloseAll();
  TheDesktop().EndProgram();
  throw ProgramEnded();
}

MsgAnswer ConsoleDesktop::ShowMessage(const Text& prompt, MsgButtons buttons, MsgIcon,
                                      const Text& title) {
  ++shown_;
  // A message spread over lines (CR LF inside it) is still one line on the terminal.
  Text flat;
  for (size_t i = 0; i < prompt.size(); ++i) {
    if (prompt[i] == u'\r' && i + 1 < prompt.size() && prompt[i + 1] == u'\n') {
      ++i;
      continue;
    }
    flat += (prompt[i] == u'\r' || prompt[i] == u'\n') ? u' ' : prompt[i];
  }
  platform::WriteStandardText(platform::StandardStream::Error, title + u": " + flat + u"\n");
  std::fflush(stderr);
  switch (buttons) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
      return MsgAnswer::Yes;
    case MsgButtons::RetryCancel:
      return MsgAnswer::Cancel;
    default:
      return MsgAnswer::OK;
  }
}
