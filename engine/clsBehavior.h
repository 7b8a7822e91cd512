#pragma once
// The settings of one search: what to look for, how to match it, what a result line shows,
// where results go, and the ordered list of files to search. A plain holder: it checks nothing.
#include <memory>
#include <vector>

#include "common/Types.h"

// When a file's name is written to the results.
constexpr Integer DisplayFileNames_Always = 1;
constexpr Integer DisplayFileNames_Match = 2;
constexpr Integer DisplayFileNames_Never = 3;
constexpr Integer DisplayFileNames_NoMatch = 4;

class clsBehavior {
 public:
  Boolean MatchWholeWordsOnly() const { return mMatchWholeWordsOnly; }
  void MatchWholeWordsOnly(const Boolean& pMatchWholeWordsOnly) {
    mMatchWholeWordsOnly = pMatchWholeWordsOnly;
  }

  // Appends; false (list unchanged) only when the addition itself fails.
  Boolean FileAdd(const Text& pFilename);
  Boolean FileAdd(Text&& pFilename);
  // Removes the entry at a position from 1 to FileCount; false (list unchanged) for any other.
  Boolean FileRemove(const Integer& pIndex);
  // Error 6 for a list of more than 32767 entries.
  Integer FileCount() const;
  // Error 9 for a position outside 1 to FileCount.
  Text FileGet(const Integer& pIndex) const;

  Boolean AppendToOutputFile() const { return mAppendToOutputFile; }
  void AppendToOutputFile(const Boolean& pAppendToOutputFile) {
    mAppendToOutputFile = pAppendToOutputFile;
  }
  Integer DisplayFileNames() const { return mDisplayFileNames; }
  void DisplayFileNames(const Integer& pDisplayFileNames) { mDisplayFileNames = pDisplayFileNames; }
  Boolean OpenResultsFile() const { return mOpenResultsFile; }
  void OpenResultsFile(const Boolean& pOpenResultsFile) { mOpenResultsFile = pOpenResultsFile; }
  void FileToSearch(const Text& pFileToSearch) { mFileToSearch = pFileToSearch; }
  Text FileToSearch() const { return mFileToSearch; }
  Boolean OutputToForm() const { return mOutputToForm; }
  void OutputToForm(const Boolean& pOutputToForm) { mOutputToForm = pOutputToForm; }
  Boolean OutputToFile() const { return mOutputToFile; }
  void OutputToFile(const Boolean& pOutputToFile) { mOutputToFile = pOutputToFile; }
  void OutputFile(const Text& pOutputFile) { mOutputFile = pOutputFile; }
  Text OutputFile() const { return mOutputFile; }
  void MatchesPerLine(const Integer& pMatchesPerLine) { mMatchesPerLine = pMatchesPerLine; }
  Integer MatchesPerLine() const { return mMatchesPerLine; }
  Text Target() const { return mTarget; }
  void Target(const Text& pTarget) { mTarget = pTarget; }
  Boolean DisplayLineNumbers() const { return mDisplayLineNumbers; }
  void DisplayLineNumbers(const Boolean& pDisplayLineNumbers) {
    mDisplayLineNumbers = pDisplayLineNumbers;
  }
  Boolean DisplayLineOfText() const { return mDisplayLineOfText; }
  void DisplayLineOfText(const Boolean& pDisplayLineOfText) {
    mDisplayLineOfText = pDisplayLineOfText;
  }
  Boolean CaseSensitive() const { return mCaseSensitive; }
  void CaseSensitive(const Boolean& pCaseSensitive) { mCaseSensitive = pCaseSensitive; }

  // Read access to the whole list without copying (the search reads its entries in turn).
  const std::vector<Text>& Files() const;

 private:
  Boolean mDisplayLineNumbers = False;
  Boolean mCaseSensitive = False;
  Boolean mDisplayLineOfText = False;
  Text mTarget;
  Boolean mOutputToForm = False;
  Boolean mOutputToFile = False;
  Text mOutputFile;
  Integer mMatchesPerLine = 1;
  Text mFileToSearch;
  Boolean mOpenResultsFile = False;
  Integer mDisplayFileNames = 0;
  Boolean mAppendToOutputFile = False;
  Boolean mMatchWholeWordsOnly = False;
  // Comes into being, empty, at the first use of a list operation.
  mutable std::unique_ptr<std::vector<Text>> mFiles;

  std::vector<Text>& List() const;
};

// The settings object of the window's searches (the program's global gBehavior), created at its
// first use and kept until the program ends.
clsBehavior& gBehavior();
// Drops the global settings object, so that the next use creates a fresh one (tests).
void ResetGlobalBehavior();
