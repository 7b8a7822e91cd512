#pragma once
// The results file's generated name in the temporary directory, and its opening with the program
// the shell associates with it once a search is over.
#include "common/Types.h"
#include "engine/ResultsFile.h"
#include "engine/clsBehavior.h"

// The temporary directory, always ending in the path separator (a lone separator when the system
// reports none).
Text GetTempDirectory();

// The first name temporary directory + "Tolva" + counter ("0000") + ".txt" that no ordinary file
// has; directories, hidden and system entries do not take a name. The counter starts at 1 on
// every call. Raises error 58 when every counter up to 32767 is taken.
Text GenerateOutputFileName();

// Opens the document with its associated program; the shell's result unchanged (above 32 when
// it was opened).
Long ShellOpen(const Text& pFilename);

// When the settings ask for it, opens their results file and shows what went wrong, if anything.
// pVerdict is the run's verdict on the file (SearchRun::Results): one the run refused is not
// opened. A results file that would run a program when opened (platform::RunsWhenOpened) is not
// opened either: error 70 is reported, naming it.
void ShowResultsFile(const clsBehavior& pBehavior, const ResultsFile& pVerdict = ResultsFile());

// The message for a shell result of 32 or less.
Text ShellErrorText(Long code);
