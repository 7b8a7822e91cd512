#pragma once
// The thirteen settings of an options file, each once: its name, the form of its line and how it
// is read from and put into a settings object. Loading, saving and the window's copies to and
// from its controls all go through this table.
#include <array>
#include <cstddef>

#include "common/Types.h"
#include "engine/clsBehavior.h"

// The settings, in the order an options file holds them after its title line.
enum class Option {
  CaseSensitive,
  DisplayFileNames,
  DisplayLineNumbers,
  DisplayLineOfText,
  FileToSearch,
  MatchesPerLine,
  MatchWholeWordsOnly,
  OpenResultsFile,
  OutputFile,
  OutputToFile,
  OutputToForm,
  Target,
  AppendToOutputFile,
};

// How a setting stands on its line: "True"/"False", a printed number, a text, or a file's name
// (a name keeps bytes that are not text where the system's names are UTF-8).
enum class OptionForm { Flag, Number, Words, Name };

struct OptionField {
  Option option;
  const char16_t* name;
  OptionForm form;
  // A Flag or a Number.
  Integer (*number)(const clsBehavior&);
  void (*setNumber)(clsBehavior&, Integer);
  // Words or a Name.
  Text (*text)(const clsBehavior&);
  void (*setText)(clsBehavior&, const Text&);

  bool IsText() const { return form == OptionForm::Words || form == OptionForm::Name; }
  // The setting as its line writes it.
  Text Printed(const clsBehavior& behavior) const;
  // Sets the setting from its line; error 13 for a line that is not of its form, 6 for a number
  // out of range.
  void Parse(clsBehavior& behavior, const Text& line) const;
};

constexpr std::size_t kOptionCount = 13;

// Every setting, in the file's order; the entry of a setting stands at its Option's place.
const std::array<OptionField, kOptionCount>& OptionFields();

inline const OptionField& FieldOf(Option option) {
  return OptionFields()[static_cast<std::size_t>(option)];
}
