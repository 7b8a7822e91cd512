#pragma once
// The main window as the program's entry sees it.
#include "entry/basMain.h"

// The program's frmTolva, created with its start-up at the first call; a fatal start-up error
// ends the program (ProgramEnded), which Main catches.
MainWindow& MainFormWindow();
