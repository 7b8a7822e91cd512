/*
 * Compares error numbers with their fixed descriptions, both as the table gives them and inside
 * the text of a thrown RuntimeError.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/RuntimeError.h"
#include "common/Text.h"

TEST(RuntimeErrorTable, EveryNumberTheProgramRaisesHasItsDescription) {
  struct Case {
    // A Long, because 35601 and 35602 do not fit an Integer.
    Long number;
    const char16_t* description;
  };
  for (const Case& c :
       {Case{51, u"Internal error"}, Case{91, u"Object variable or With block variable not set"},
        Case{380, u"Invalid property value"}, Case{381, u"Invalid property array index"},
        Case{20476, u"The FileName buffer is too small to store the selected file name(s)"},
        Case{35601, u"Element not found"}, Case{35602, u"Key is not unique in collection"},
        Case{32755, u"Cancel was selected."}}) {
    EXPECT_EQ(StandardDescription(c.number), c.description) << c.number;
    // For 51 this is "Error 51, Internal error", in UTF-8.
    EXPECT_EQ(RuntimeError(c.number).what(),
              "Error " + std::to_string(c.number) + ", " + ToUtf8(c.description));
  }
}
