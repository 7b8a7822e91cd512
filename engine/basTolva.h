#pragma once
// The search: the run over every file of a settings object's list, the scan of one file, and the
// single writer of result text.
#include "common/TextSink.h"
#include "common/Types.h"
#include "engine/clsBehavior.h"

// The box that receives results; the run sets it, Output writes into it.
extern TextSink* gResultsBox;
// Whether the current file's name has been written.
extern Boolean gFileNameShown;

class SearchRun;

// Searches every file of the list and returns the number of accepted occurrences; 0 when the
// results file cannot be opened.
Integer Tolva(clsBehavior& pBehavior, TextSink* pResultsBox);
// The same through a run the caller made (engine/SearchRun.h), which keeps the verdict on its
// results file for opening it after the search (ShowResultsFile).
Integer Tolva(SearchRun& run);

// Searches the entry at list position pFileIndex + 1; reports its own errors under the file's
// name and returns the occurrences found so far.
Integer SearchFile(Integer pFileIndex, clsBehavior& pBehavior);

// Writes FileToSearch through Output unless it has been written for this file.
void DisplayFileName(clsBehavior& pBehavior);

// Sends a text (when not empty) to the results box and/or the results file. The file always
// receives CR LF after it; the box only when pLineEnd is true.
void Output(const Text& pText, clsBehavior& pBehavior, Boolean pLineEnd = False);

// How many matches a search found, as the window and tolvarun both say it: "1 match found",
// "5 matches found".
Text MatchCountText(Integer matches);
