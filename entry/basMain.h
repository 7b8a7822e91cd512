#pragma once
// The program's entry: sets the version, works through the command line and shows the main
// window. It reaches the main window only through MainWindow, created at its first use.
#include <functional>

#include "Types.h"
#include "clsBehavior.h"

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
// The argument text is the command line's, after the program's name.
void Main(const MainWindowProvider& mainWindow, const Text& arguments);
