#pragma once
// The program's entry: sets the version, works through the command line and shows the main
// window. It reaches the main window only through MainWindow, created at its first use.
#include <functional>
#include <vector>

#include "common/Types.h"
#include "engine/clsBehavior.h"

class MainWindow {
 public:
  virtual ~MainWindow() = default;
  // Makes the debug label visible.
  virtual void ShowDebugLabel() = 0;
  virtual void CopyFromBehavior(clsBehavior& pBehavior) = 0;
  // Shows the window modeless.
  virtual void Show() = 0;
};

// Gives the main window, creating it (with its start-up) at the first call.
using MainWindowProvider = std::function<MainWindow&()>;

// Returns when the window has been shown, or when the program has ended (ProgramHasEnded()).
// The pieces are the command line's, after the program's name: on Windows its argument text as
// SplitArguments splits it, on Linux each argument the program was given, whole.
void Main(const MainWindowProvider& mainWindow, const std::vector<Text>& arguments);

// The pieces of a Windows argument text: split at every single blank, so that two blanks in a
// row give an empty piece and no text gives none, except that a piece that begins with a double
// quote runs to the next one, blanks and all (to the end when there is none). The quotes are no
// part of the piece; what follows the closing quote up to the next blank still is.
std::vector<Text> SplitArguments(const Text& text);
