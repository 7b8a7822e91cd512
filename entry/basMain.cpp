#include "basMain.h"

#include <memory>
#include <vector>

#include "Desktop.h"
#include "RuntimeError.h"
#include "System.h"
#include "Text.h"
#include "basErrorHandler.h"
#include "basFileAssociation.h"
#include "basGlobal.h"
#include "basLoadOptions.h"

namespace {

// Split at every single blank: two blanks in a row give an empty piece; no text, no pieces.
std::vector<Text> SplitArguments(const Text& text) {
  std::vector<Text> pieces;
  if (text.empty()) return pieces;
  size_t start = 0;
  for (;;) {
    size_t blank = text.find(u' ', start);
    if (blank == Text::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, blank - start));
    start = blank + 1;
  }
}

// A name that begins like a switch is refused. Where "/" is the path separator it begins every
// absolute path, so there only "-" marks a switch.
bool LooksLikeSwitch(const Text& name) {
  if (name.empty()) return false;
  return name[0] == u'-' || (name[0] == u'/' && platform::PathSeparator() != u'/');
}

void Run(const MainWindowProvider& mainWindow, const Text& arguments) {
  std::unique_ptr<clsBehavior> loaded;  // Main's own settings object, made at the first -f
  std::vector<Text> pieces = SplitArguments(arguments);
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

void Main(const MainWindowProvider& mainWindow, const Text& arguments) {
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
