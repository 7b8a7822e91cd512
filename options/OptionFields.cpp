#include "options/OptionFields.h"

#include "common/Convert.h"

namespace {

// The entries, one line each; the macros only spell the getter and the setter of a setting.
#define TOLVA_NUMBER(field, form)                                       \
  OptionField {                                                         \
    Option::field, u## #field, OptionForm::form,                        \
        [](const clsBehavior& b) -> Integer { return b.field(); },      \
        [](clsBehavior& b, Integer v) { b.field(v); }, nullptr, nullptr \
  }
#define TOLVA_TEXT(field, form)                                    \
  OptionField {                                                    \
    Option::field, u## #field, OptionForm::form, nullptr, nullptr, \
        [](const clsBehavior& b) { return b.field(); },            \
        [](clsBehavior& b, const Text& v) { b.field(v); }          \
  }

constexpr std::array<OptionField, kOptionCount> kFields = {
    TOLVA_NUMBER(CaseSensitive, Flag),
    TOLVA_NUMBER(DisplayFileNames, Number),
    TOLVA_NUMBER(DisplayLineNumbers, Flag),
    TOLVA_NUMBER(DisplayLineOfText, Flag),
    TOLVA_TEXT(FileToSearch, Name),
    TOLVA_NUMBER(MatchesPerLine, Number),
    TOLVA_NUMBER(MatchWholeWordsOnly, Flag),
    TOLVA_NUMBER(OpenResultsFile, Flag),
    TOLVA_TEXT(OutputFile, Name),
    TOLVA_NUMBER(OutputToFile, Flag),
    TOLVA_NUMBER(OutputToForm, Flag),
    TOLVA_TEXT(Target, Words),
    TOLVA_NUMBER(AppendToOutputFile, Flag),
};

#undef TOLVA_NUMBER
#undef TOLVA_TEXT

constexpr bool InOrder() {
  for (std::size_t i = 0; i < kFields.size(); ++i)
    if (static_cast<std::size_t>(kFields[i].option) != i) return false;
  return true;
}
static_assert(InOrder(), "each setting stands at its Option's place");

}  // namespace

const std::array<OptionField, kOptionCount>& OptionFields() { return kFields; }

Text OptionField::Printed(const clsBehavior& behavior) const {
  switch (form) {
    case OptionForm::Flag:
      return BooleanText(number(behavior));
    case OptionForm::Number:
      return PrintedInteger(number(behavior));
    case OptionForm::Words:
    case OptionForm::Name:
      break;
  }
  return text(behavior);
}

void OptionField::Parse(clsBehavior& behavior, const Text& line) const {
  switch (form) {
    case OptionForm::Flag:
      setNumber(behavior, TextToBoolean(line));
      return;
    case OptionForm::Number:
      setNumber(behavior, TextToInteger(line));
      return;
    case OptionForm::Words:
    case OptionForm::Name:
      setText(behavior, line);
      return;
  }
}
