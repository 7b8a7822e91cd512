/*
 * Checks, from tables, how a Windows command line is taken apart and put together: the first test
 * cuts off the program's name and the second builds a quoted line.
 */
#include <gtest/gtest.h>

#include "common/Text.h"
#include "platform/win32/CommandLine.h"

TEST(CommandLine, ArgumentsAfterTheProgramsName) {
  struct Case {
    Text line, arguments;
  };
  // Just one blank or tab after the name is dropped, so two spaces leave " -d"; an unclosed quote
  // makes the whole line the name.
  for (const Case& c : {Case{u"tolva.exe -f a.tlv", u"-f a.tlv"},
                        Case{u"\"C:\\Program Files\\Tolva\\tolva.exe\" -d", u"-d"},
                        Case{u"\"C:\\a b\"\\tolva.exe -o", u"-o"}, Case{u"tolva.exe", u""},
                        Case{u"tolva.exe ", u""}, Case{u"tolva.exe  -d", u" -d"},
                        Case{u"tolva.exe\t-d", u"-d"}, Case{u"\"tolva.exe", u""}, Case{u"", u""}}) {
    EXPECT_EQ(platform::ArgumentsAfterProgramName(c.line), c.arguments) << ToUtf8(c.line);
  }
}

TEST(CommandLine, QuotedSoTheRuntimeSplitsItBack) {
  struct Case {
    std::vector<Text> args;
    Text line;
  };
  // Backslashes double only before a quote: a\b stays bare, while the one ending "a b\" doubles,
  // lest it escape the closing quote.
  for (const Case& c :
       {Case{{}, u"\"C:\\t\\p.exe\""}, Case{{u"-f", u"x"}, u"\"C:\\t\\p.exe\" -f x"},
        Case{{u""}, u"\"C:\\t\\p.exe\" \"\""}, Case{{u"a b"}, u"\"C:\\t\\p.exe\" \"a b\""},
        Case{{u"a\\b"}, u"\"C:\\t\\p.exe\" a\\b"}, Case{{u"a\"b"}, u"\"C:\\t\\p.exe\" \"a\\\"b\""},
        Case{{u"a\\\"b"}, u"\"C:\\t\\p.exe\" \"a\\\\\\\"b\""},
        Case{{u"a b\\"}, u"\"C:\\t\\p.exe\" \"a b\\\\\""},
        Case{{u"tab\there"}, u"\"C:\\t\\p.exe\" \"tab\there\""}}) {
    EXPECT_EQ(platform::QuotedCommandLine(u"C:\\t\\p.exe", c.args), c.line) << ToUtf8(c.line);
  }
}
