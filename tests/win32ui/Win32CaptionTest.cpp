// What the user reads in the windows: every caption fits its control in the font the control
// holds, and the headings are bold, also where the system draws a stand-in for the face.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/Text.h"
#include "ui/frmAbout.h"
#include "ui/frmTolva.h"
#include "ui/win32/Bindings.h"
#include "ui/win32/FormWindow.h"
#include "ui/win32/Win32Desktop.h"

using namespace win32ui;

namespace {

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

std::wstring TextOf(HWND hwnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The caption's size in the font the control holds; an ampersand marks an access key and is not
// drawn.
SIZE CaptionSize(HWND hwnd, bool accessKeys) {
  std::wstring text = TextOf(hwnd);
  if (accessKeys) {
    std::wstring shown;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == L'&' && i + 1 < text.size()) ++i;
      shown += text[i];
    }
    text = shown;
  }
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return size;
}

struct Misfit {
  std::wstring caption;
  LONG needs, has;
};

// Every caption of a form's labels, buttons, check boxes, option buttons and frames that does not
// fit its control, with the width it needs and the width it has.
std::vector<Misfit> Misfits(FormWindow& window, const std::vector<const Control*>& controls) {
  std::vector<Misfit> out;
  for (const Control* c : controls) {
    HWND hwnd = window.WindowOf(*c);
    std::wstring kind = ClassOf(hwnd);
    if (TextOf(hwnd).empty() || (kind != L"Button" && kind != L"Static")) continue;
    RECT r;
    GetClientRect(hwnd, &r);
    LONG type = GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK;
    bool toggle = kind == L"Button" && (type == BS_CHECKBOX || type == BS_RADIOBUTTON);
    bool frame = kind == L"Button" && type == BS_GROUPBOX;
    SIZE size = CaptionSize(hwnd, kind == L"Button");
    LONG needs = size.cx;
    if (toggle) needs += CaptionStart(hwnd);

    // A push button's text stays inside its border; a frame's starts after a short rule.
    else if (kind == L"Button" && !frame)
      needs += 2 * GetSystemMetrics(SM_CXEDGE);
    else if (frame)
      needs += 2 * size.cy;
    // A right-aligned label's caption ends a little before the edge.
    else if (kind == L"Static" && (GetWindowLongPtrW(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_RIGHT)
      needs += MulDiv(3, ScreenDpi(), 96);
    if (needs > r.right) out.push_back({TextOf(hwnd), needs, r.right});
  }
  return out;
}

std::string Describe(const std::vector<Misfit>& misfits) {
  std::string out;
  for (const Misfit& m : misfits)
    out += "\"" + std::string(m.caption.begin(), m.caption.end()) + "\" needs " +
           std::to_string(m.needs) + " pixels, has " + std::to_string(m.has) + "\n";
  return out;
}

LOGFONTW HeldFont(HWND hwnd) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

// The weight the system draws the control's font with.
LONG DrawnWeight(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return metrics.tmWeight;
}

// The main window shown, with the results file's controls.
class Win32CaptionForm : public ::testing::Test {
 protected:
  Win32CaptionForm() {
    desktop.quitWhenNoWindowRemains = false;
    form.Show();
    form.cbOutputToFile.Value(1);
  }
  Win32Desktop desktop;
  frmTolva form;
};

}  // namespace

TEST(Win32Captions, EveryCaptionFitsItsControl) {
  Win32Desktop desktop;
  desktop.quitWhenNoWindowRemains = false;
  frmTolva form;
  form.Show();
  // The results file's controls and the debug label are shown by the user's choices.
  form.cbOutputToFile.Value(1);
  form.ShowDebugLabel();
  std::vector<const Control*> controls;
  for (const Control* c : form.Controls())
    if (c != &form.cmdTreeView) controls.push_back(c);  // never shown
  EXPECT_EQ(Describe(Misfits(desktop.WindowOf(form), controls)), "");
  // The minimum's label in its longer wording.
  form.txtMatchesPerLine.SetText(u"2");
  EXPECT_EQ(TextOf(desktop.WindowOf(form).WindowOf(form.lblMinMatchesSuffix)), L"matches per line");
  EXPECT_EQ(Describe(Misfits(desktop.WindowOf(form), {&form.lblMinMatchesSuffix})), "");

  frmAbout& about = AboutForm();
  about.Show();
  std::vector<const Control*> aboutControls(about.Controls().begin(), about.Controls().end());
  EXPECT_EQ(Describe(Misfits(desktop.WindowOf(about), aboutControls)), "");
  about.Unload();
}

TEST(Win32Captions, TheMeasureFindsACaptionThatIsCut) {
  Win32Desktop desktop;
  desktop.quitWhenNoWindowRemains = false;
  frmTolva form;
  form.Show();
  struct Case {
    Control& control;
    const char16_t* caption;
  };
  for (const Case& c :
       {Case{form.obDisplayFileNames_Never, u"Never, not even once, in any case at all"},
        Case{form.cbCaseSensitive, u"Perform a Case Sensitive Search Every Time"},
        Case{form.cmdResetToDeaults, u"Reset Every Option to its Default"},
        Case{form.Label1, u"Require at least this many "}}) {
    if (auto* toggle = dynamic_cast<OptionButton*>(&c.control)) toggle->Caption(c.caption);
    if (auto* check = dynamic_cast<CheckBox*>(&c.control)) check->Caption(c.caption);
    if (auto* button = dynamic_cast<CommandButton*>(&c.control)) button->Caption(c.caption);
    if (auto* label = dynamic_cast<Label*>(&c.control)) label->Caption(c.caption);
    // Measured in the control's own face, which the window gives up for such a caption.
    HWND hwnd = desktop.WindowOf(form).WindowOf(c.control);
    HFONT own = MakeFont(c.control.FontOf());
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(own), FALSE);
    std::vector<Misfit> misfits = Misfits(desktop.WindowOf(form), {&c.control});
    c.control.SetFont(Font(c.control.FontOf()));  // the binding's font again
    DeleteObject(own);
    ASSERT_EQ(misfits.size(), 1u) << c.control.Name();
    EXPECT_EQ(misfits[0].has, Pixels(c.control.Width())) << c.control.Name();
    EXPECT_GT(misfits[0].needs, misfits[0].has) << c.control.Name();
  }
}

// Where the ink of a label's drawing ends: its last column with ink, the top and foot of that
// column's ink, and the lowest ink of all.
struct Ink {
  int last = -1, top = 0, bottom = -1, lowest = -1;
};
Ink InkOf(HDC dc, const RECT& r) {
  Ink ink;
  ink.top = r.bottom;
  COLORREF background = GetPixel(dc, 0, 0);
  for (int x = 0; x < r.right; ++x)
    for (int y = 0; y < r.bottom; ++y)
      if (GetPixel(dc, x, y) != background) {
        ink.lowest = std::max(ink.lowest, y);
        if (x > ink.last) ink.last = x, ink.top = y;
        if (x == ink.last) ink.bottom = y;
      }
  return ink;
}

// A right-aligned label shows its caption whole: its last character, a full stop, is drawn (a
// dot at the foot of the last column with ink, not the "d" before it), inside the label. So it
// is when the label draws itself and on the screen once a new caption has been set, where the
// system's static control draws the new text straight away.
TEST_F(Win32CaptionForm, ARightAlignedLabelShowsItsLastCharacter) {
  form.lblMatchCount.Visible(True);
  struct Case {
    Label& label;
    const char16_t* caption;
  };
  for (const Case& c : {Case{form.lblSelectedFileCount, u"1 file will be searched."},
                        Case{form.lblSelectedFileCount, u"32767 files will be searched."},
                        Case{form.lblMatchCount, u"5 matches found."}}) {
    c.label.Caption(c.caption);
    desktop.DoEvents();
    HWND hwnd = desktop.WindowOf(form).WindowOf(c.label);
    RECT r;
    GetClientRect(hwnd, &r);
    HDC screen = GetDC(hwnd);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    const Ink drawn = InkOf(dc, r);
    BitBlt(dc, 0, 0, r.right, r.bottom, screen, 0, 0, SRCCOPY);
    const Ink shown = InkOf(dc, r);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(hwnd, screen);
    for (const auto& [ink, where] : {std::pair{drawn, "drawn"}, std::pair{shown, "shown"}}) {
      std::string what = ToUtf8(c.caption) + " " + where;
      ASSERT_GE(ink.last, 0) << what;
      EXPECT_LT(ink.last, r.right - 1) << what << ": the caption reaches the edge";
      EXPECT_EQ(ink.bottom, ink.lowest) << what;
      EXPECT_GE(ink.top, ink.lowest - 2)
          << what << ": the last column with ink is not a full stop's";
    }
  }
}

// The height of the font a window holds, and its face as asked and as drawn.
struct HeldFace {
  LONG height;
  std::wstring asked;
  Text drawn;
};
HeldFace FaceHeld(HWND hwnd) {
  auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  LOGFONTW held{};
  GetObjectW(font, sizeof held, &held);
  return {-held.lfHeight, held.lfFaceName, FaceOf(font)};
}

// A caption that MS Sans Serif cannot fit is drawn in Microsoft Sans Serif at the largest size
// that fits (here the size above it is too wide), in the control's own place; a caption that fits
// again has MS Sans Serif back.
TEST_F(Win32CaptionForm, ACaptionTheFaceCannotFitIsDrawnInMicrosoftSansSerif) {
  struct Case {
    Control& control;
    const char16_t* caption;
    const char16_t* before;
  };
  for (const Case& c : {
           Case{form.obDisplayFileNames_NoMatch, u"Only When a Match is Not Found Anywhere At All",
                u"Only When a Match is Not Found"},
           Case{form.cmdGenerateOutputFile, u"Generate a New File Name", u"Generate File Name"},
           Case{form.cbCaseSensitive, u"Perform a Case Sensitive Search Every Single Time",
                u"Perform a Case Sensitive Search"},
           Case{form.lblSelectedFileCount,
                u"2147483647 files will be searched, one after the other, in their order.", u""},
       }) {
    auto caption = [&](const char16_t* text) {
      if (auto* option = dynamic_cast<OptionButton*>(&c.control)) option->Caption(text);
      if (auto* check = dynamic_cast<CheckBox*>(&c.control)) check->Caption(text);
      if (auto* button = dynamic_cast<CommandButton*>(&c.control)) button->Caption(text);
      if (auto* label = dynamic_cast<Label*>(&c.control)) label->Caption(text);
    };
    HWND hwnd = desktop.WindowOf(form).WindowOf(c.control);
    caption(c.caption);
    HeldFace face = FaceHeld(hwnd);
    EXPECT_EQ(face.asked, L"Microsoft Sans Serif") << c.control.Name();
    EXPECT_EQ(Describe(Misfits(desktop.WindowOf(form), {&c.control})), "");
    RECT r;
    GetClientRect(hwnd, &r);
    EXPECT_EQ(r.right, Pixels(c.control.Width())) << c.control.Name();
    // One pixel larger would not fit.
    LOGFONTW larger{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), sizeof larger,
               &larger);
    larger.lfHeight -= 1;
    HFONT font = CreateFontIndirectW(&larger);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    EXPECT_EQ(Misfits(desktop.WindowOf(form), {&c.control}).size(), 1u) << c.control.Name();
    c.control.SetFont(Font(c.control.FontOf()));
    DeleteObject(font);
    caption(c.before);
    EXPECT_EQ(FaceHeld(hwnd).asked, L"MS Sans Serif") << c.control.Name();
  }
}

// Both faces: every caption fits in the face its control holds (above), and every caption in
// MS Sans Serif also fits in Microsoft Sans Serif at the size the window would choose for it,
// which is the largest that fits. Which sizes those are depends on the faces the system has.
TEST_F(Win32CaptionForm, EveryCaptionFitsInMicrosoftSansSerifAtTheSizeChosen) {
  std::vector<const Control*> checked;
  for (const Control* c : form.Controls()) {
    HWND hwnd = desktop.WindowOf(form).WindowOf(*c);
    if (!BindingOf(hwnd) || c->FontOf().name != u"MS Sans Serif" || c == &form.cmdTreeView)
      continue;
    std::wstring kind = ClassOf(hwnd);
    if (TextOf(hwnd).empty() || (kind != L"Button" && kind != L"Static")) continue;
    RECT r;
    GetClientRect(hwnd, &r);
    // The room the window gives the caption.
    Text caption = FromW(TextOf(hwnd).c_str(), TextOf(hwnd).size());
    bool keys = kind == L"Button";
    int room = r.right;
    LONG type = GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK;
    if (kind == L"Button" && (type == BS_CHECKBOX || type == BS_RADIOBUTTON))
      room = r.right - CaptionStart(hwnd);
    else if (kind == L"Button" && type != BS_GROUPBOX)
      room = r.right - 2 * GetSystemMetrics(SM_CXEDGE);
    else if (kind == L"Button")
      continue;  // the frame's rule depends on the font's height
    else if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_RIGHT)
      room = r.right - MulDiv(3, ScreenDpi(), 96);
    HFONT font = FittingCaptionFont(c->FontOf(), caption, room, keys);
    LOGFONTW chosen{};
    GetObjectW(font, sizeof chosen, &chosen);
    EXPECT_LE(CaptionWidth(font, caption, keys), room) << c->Name();
    EXPECT_EQ(std::wstring(chosen.lfFaceName), L"Microsoft Sans Serif") << c->Name();
    if (-chosen.lfHeight < MulDiv(975, ScreenDpi(), 7200)) {
      chosen.lfHeight -= 1;
      HFONT larger = CreateFontIndirectW(&chosen);
      EXPECT_GT(CaptionWidth(larger, caption, keys), room) << c->Name();
      DeleteObject(larger);
    }
    DeleteObject(font);
    checked.push_back(c);
  }
  // Among them the three that the bitmap face of real Windows cannot fit.
  for (const Control* c : {static_cast<const Control*>(&form.obDisplayFileNames_NoMatch),
                           static_cast<const Control*>(&form.cmdGenerateOutputFile),
                           static_cast<const Control*>(&form.obDisplayFileNames_Match)})
    EXPECT_NE(std::find(checked.begin(), checked.end(), c), checked.end()) << c->Name();
}

TEST(Win32Captions, TheHeadingsAreBoldInTheFontTheyHold) {
  Win32Desktop desktop;
  desktop.quitWhenNoWindowRemains = false;
  frmTolva form;
  form.Show();
  struct Case {
    const Control& control;
    const wchar_t* face;
    LONG weight;
  };
  for (const Case& c : {Case{form.lblTarget, L"Comic Sans MS", FW_BOLD},
                        Case{form.lblSearchIn, L"Comic Sans MS", FW_BOLD},
                        Case{form.lblResults, L"Comic Sans MS", FW_BOLD},
                        Case{form.lblDebug, L"MS Sans Serif", FW_BOLD},
                        Case{form.lblSelectedFileCount, L"MS Sans Serif", FW_NORMAL},
                        Case{form.cbCaseSensitive, L"MS Sans Serif", FW_NORMAL}}) {
    HWND hwnd = desktop.WindowOf(form).WindowOf(c.control);
    LOGFONTW held = HeldFont(hwnd);
    EXPECT_EQ(std::wstring(held.lfFaceName), c.face) << c.control.Name();
    EXPECT_EQ(held.lfWeight, c.weight) << c.control.Name();
    // Drawn so, whichever face stands in for the one named.
    if (c.weight == FW_BOLD)
      EXPECT_GE(DrawnWeight(hwnd), FW_BOLD) << c.control.Name();
    else
      EXPECT_LT(DrawnWeight(hwnd), FW_SEMIBOLD) << c.control.Name();
  }
}

// 9.75 points are 13 pixels at 96 pixels per inch: MS Sans Serif's own face at that height, or a
// stand-in at 11 of them.
TEST(Win32Captions, MSSansSerifComesAtItsSizeOrAStandInSmaller) {
  Font f{u"MS Sans Serif", 9.75, false};
  HFONT font = MakeFont(f);
  LOGFONTW held{};
  GetObjectW(font, sizeof held, &held);
  int pixels = MulDiv(975, ScreenDpi(), 7200);
  if (FaceOf(font) == u"MS Sans Serif")
    EXPECT_EQ(held.lfHeight, -pixels);
  else
    EXPECT_EQ(held.lfHeight, -MulDiv(pixels, 11, 13));
  DeleteObject(font);
  // Other faces keep their size.
  font = MakeFont(Font{u"Comic Sans MS", 9.75, true});
  GetObjectW(font, sizeof held, &held);
  EXPECT_EQ(held.lfHeight, -pixels);
  EXPECT_EQ(held.lfWeight, FW_BOLD);
  DeleteObject(font);
}
