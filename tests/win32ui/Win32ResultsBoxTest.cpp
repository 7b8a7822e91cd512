// The results box's window: what it shows of each line, whatever the line holds.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/Text.h"
#include "runtime/basGlobal.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextBytes.h"
#include "ui/frmTolva.h"
#include "ui/win32/FormWindow.h"
#include "ui/win32/Win32Desktop.h"

namespace {

// A UTF-16 little-endian file's bytes, with its mark.
std::string Utf16LE(const Text& text) { return "\xFF\xFE" + Utf16Bytes(text, false); }

Text TextOf(HWND hwnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return Text(text.begin(), text.end());
}

class Win32ResultsBox : public ::testing::Test {
 protected:
  Win32ResultsBox() {
    ResetGlobalBehavior();
    desktop.quitWhenNoWindowRemains = false;
    form.Show();
  }
  HWND Box() { return desktop.WindowOf(form).WindowOf(form.txtResults); }
  void Search(const Text& target, const std::vector<Text>& files) {
    form.txtTarget.UserType(target);
    for (const Text& file : files) {
      form.txtFileToSearch.UserType(file);
      form.txtFileToSearch.UserLoseFocus();
    }
    form.picGo.UserClick();
    desktop.DoEvents();
  }
  Win32Desktop desktop;
  RecordingDesktop recorder;  // answers the message boxes; the windows stay the desktop's
  frmTolva form;
};

}  // namespace

TEST_F(Win32ResultsBox, EveryLineIsShownAsItsTextAndControlCharactersAsTheirPictures) {
  TempDir dir;
  // A NUL and other control characters in matching lines, and lines after them; a UTF-16 file.
  Text binary = dir.Write("binary.txt", std::string("one\0needle\r\nneedle after the NUL\r\n", 34) +
                                            "\x01\x1b needle\x7f\r\nno match\r\n");
  Text wide =
      dir.Write("wide.txt", Utf16LE(u"\u03A9mega needle\r\nno\r\n\u65E5\u672C\u8A9E needle\r\n"));
  Search(u"needle", {binary, wide});
  EXPECT_EQ(TextOf(Box()), binary + u"\r\n" + u"one\u2400needle\r\n" + u"needle after the NUL\r\n" +
                               u"\u2401\u241B needle\u2421\r\n" + wide + u"\r\n" +
                               u"\u03A9mega needle\r\n" + u"\u65E5\u672C\u8A9E needle\r\n");
  EXPECT_EQ(form.lblMatchCount.Caption(), u"5 matches found");
  EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(Win32ResultsBox, LineEndsAndControlCharactersShowTheSameWhereverAPieceEnds) {
  struct Case {
    std::vector<Text> pieces;
    const char16_t* shown;
  };
  const Case cases[] = {
      {{u"a\r\nb\rc\nd"}, u"a\r\nb\r\nc\r\nd"},
      {{u"a\r", u"\nb"}, u"a\r\nb"},  // CR LF split between two pieces
      {{u"a\n", u"\rb"}, u"a\r\n\r\nb"},
      {{u"a\r", u"\r\nb"}, u"a\r\n\r\nb"},
      {{Text(u"\0\t\x1f\x7f\x80\x9f\xe9", 7)}, u"\u2400\t\u241F\u2421\uFFFD\uFFFD\u00E9"},
  };
  for (const Case& c : cases) {
    form.txtResults.SetText(u"");
    for (const Text& piece : c.pieces) {
      form.txtResults.AppendText(piece);
      desktop.DoEvents();
    }
    EXPECT_EQ(TextOf(Box()), c.shown) << ToUtf8(c.shown);
    form.txtResults.SetText(form.txtResults.GetText());
    EXPECT_EQ(TextOf(Box()), c.shown) << "set whole: " << ToUtf8(c.shown);
  }
}
