#include "entry/basMain.h"

#include <memory>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "options/basLoadOptions.h"
#include "platform/Paths.h"
#include "runtime/Desktop.h"
#include "runtime/TrappedError.h"
#include "runtime/basErrorHandler.h"
#include "runtime/basGlobal.h"
#include "shell/basFileAssociation.h"

namespace {

// A name that begins like a switch is refused. Where "/" is the path separator it begins every
// absolute path, so there only "-" marks a switch.
bool LooksLikeSwitch(const Text& name) {
  if (name.empty()) return false;
  return name[0] == u'-' || (name[0] == u'/' && platform::PathSeparator() != u'/');
}

void Run(const MainWindowProvider& mainWindow, const std::vector<Text>& pieces) {
  std::unique_ptr<clsBehavior> loaded;  // Main's own settings object, made at the first -f
  const size_t count = pieces.size();
  for (size_t i = 0; i < count; ++i) {
    Text piece = LCase(pieces[i]);
    if (piece == u"-o" || piece == u"/o") {
      if (CreateFileAssociation(u"tlv", u"tolva.exe"))
        MsgBox(u"File association created for .tlv extension", MsgButtons::OK,
               MsgIcon::Information);
      else
        MsgBox(u"File association NOT created for .tlv extension", MsgButtons::OK,
               MsgIcon::Information);
      EndProgram();
    } else if (piece == u"-d" || piece == u"/d") {
      gDebug = True;
      mainWindow().ShowDebugLabel();
    } else if (piece == u"-f" || piece == u"/f") {
      // With no piece after the switch, the switch itself is taken as the name below.
      if (i + 1 == count)
        MsgBox(u"Filename not specified.");
      else
        ++i;
      const Text& name = pieces[i];
      if (LooksLikeSwitch(name)) {
        MsgBox(u"Invalid Options Filename.(" + name + u")", MsgButtons::OK, MsgIcon::Critical);
        EndProgram();
      }
      if (gDebug) MsgBox(u"Opening Options File " + name, MsgButtons::OK, MsgIcon::Information);
      if (!loaded) loaded = std::make_unique<clsBehavior>();
      LoadOptions(name, *loaded);
      mainWindow().CopyFromBehavior(*loaded);
    } else {
      MsgBox(u"Invalid argument: " + pieces[i] + u"\r\n This argument will be ignored.",
             MsgButtons::OK, MsgIcon::Information);
    }
  }
  mainWindow().Show();
}

}  // namespace

std::vector<Text> SplitArguments(const Text& text) {
  std::vector<Text> pieces;
  if (text.empty()) return pieces;
  size_t at = 0;
  for (;;) {
    Text piece;
    if (at < text.size() && text[at] == u'"') {
      // A quoted name runs to the next quote, blanks and all; unclosed, to the end.
      size_t close = text.find(u'"', at + 1);
      if (close == Text::npos) {
        pieces.push_back(text.substr(at + 1));
        return pieces;
      }
      piece = text.substr(at + 1, close - at - 1);
      at = close + 1;
    }
    size_t blank = text.find(u' ', at);
    if (blank == Text::npos) {
      pieces.push_back(piece + text.substr(at));
      return pieces;
    }
    pieces.push_back(piece + text.substr(at, blank - at));
    at = blank + 1;
  }
}

void Main(const MainWindowProvider& mainWindow, const std::vector<Text>& arguments) {
  gVersion = ProgramVersion();
  try {
    try {
      Run(mainWindow, arguments);
    } catch (...) {
      ReportError(u"Main()", TrappedError());
      EndProgram();
    }
  } catch (const ProgramEnded&) {
  }
}
