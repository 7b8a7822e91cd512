#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "runtime/basGlobal.h"
#include "tests/support/TempDir.h"
#include "ui/controls/CommonDialog.h"
#include "ui/frmAbout.h"
#include "ui/frmTolva.h"
#include "ui/frmTreeView.h"
#include "ui/win32/FormWindow.h"
#include "ui/win32/Win32Desktop.h"

// After windows.h: the block Explorer drops.
#include <shlobj.h>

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

bool Shown(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }

// A window's place in its parent's client area.
RECT PlaceOf(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Counts the calls of a form's handler, which still runs.
struct Counted {
  Counted(Handler& handler) : original(handler) {
    handler = [this] {
      ++count;
      if (original) original();
    };
  }
  Handler original;
  int count = 0;
};

class Win32Binding : public ::testing::Test {
 protected:
  Win32Binding() {
    desktop.quitWhenNoWindowRemains = false;
    form.Show();
  }
  HWND Of(const Control& c) { return desktop.WindowOf(form).WindowOf(c); }
  HWND FormHwnd() { return desktop.WindowOf(form).Handle(); }
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) Win32Desktop::Dispatch(msg);
  }
  void Key(HWND to, WPARAM key) {
    MSG msg{to, WM_KEYDOWN, key, 1, 0, {}};
    Win32Desktop::Dispatch(msg);
  }
  // Tab or Shift+Tab, as the keyboard gives them, to the window that has the keyboard.
  void PressTab(bool shift) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    Key(GetFocus(), VK_TAB);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
  }
  Win32Desktop desktop;
  frmTolva form;
};

}  // namespace

TEST_F(Win32Binding, EachControlIsAWindowOfItsStandardClass) {
  struct Case {
    const Control& control;
    const wchar_t* windowClass;
    LONG buttonStyle;  // for buttons: BS_...
  };
  for (const Case& c :
       {Case{form.lblTarget, L"Static", -1}, Case{form.txtTarget, L"Edit", -1},
        Case{form.txtResults, L"Edit", -1}, Case{form.cboFilesToSearch, L"ComboBox", -1},
        Case{form.cbCaseSensitive, L"Button", BS_CHECKBOX},
        Case{form.obDisplayFileNames_Never, L"Button", BS_RADIOBUTTON},
        Case{form.frameDisplayFileNames, L"Button", BS_GROUPBOX},
        Case{form.cmdResetToDeaults, L"Button", BS_PUSHBUTTON},
        Case{form.tabMenu, L"SysTabControl32", -1}, Case{form.pb, L"msctls_progress32", -1},
        Case{form.picGo, L"TolvaPicture", -1}}) {
    HWND hwnd = Of(c.control);
    ASSERT_NE(hwnd, nullptr) << c.control.Name();
    EXPECT_EQ(ClassOf(hwnd), c.windowClass) << c.control.Name();
    if (c.buttonStyle >= 0) {
      EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK, c.buttonStyle)
          << c.control.Name();
    }
  }
  EXPECT_EQ(ClassOf(FormHwnd()), L"TolvaForm");
  EXPECT_EQ(TextOf(FormHwnd()), L"Tolva");
  EXPECT_EQ(TextOf(Of(form.lblTarget)), L"Search For");
  EXPECT_EQ(TextOf(Of(form.cbOutputToFile)), L"Save Search Results to File");
  EXPECT_EQ(TextOf(Of(form.txtMatchesPerLine)), L"1");
  // The results box is multi-line, read-only, with a vertical scroll bar.
  LONG_PTR style = GetWindowLongPtrW(Of(form.txtResults), GWL_STYLE);
  EXPECT_EQ(style & (ES_MULTILINE | ES_READONLY | WS_VSCROLL),
            ES_MULTILINE | ES_READONLY | WS_VSCROLL);
}

TEST_F(Win32Binding, PlacesAreTwipsInPixelsOfTheScreen) {
  // On a tab, relative to the container: the page starts below the tab strip.
  RECT page = PlaceOf(GetParent(Of(form.txtTarget)));
  RECT r = PlaceOf(Of(form.txtTarget));
  EXPECT_EQ(r.left + page.left, Pixels(120));
  EXPECT_EQ(r.top + page.top, Pixels(1320));
  EXPECT_EQ(r.right - r.left, Pixels(6855));
  EXPECT_EQ(r.bottom - r.top, Pixels(375));
  RECT go = PlaceOf(Of(form.picGo));
  EXPECT_EQ(go.left, Pixels(6960));
  EXPECT_EQ(go.top, Pixels(6240));
  EXPECT_EQ(Pixels(1440), ScreenDpi());
}

TEST_F(Win32Binding, VisibilityAndEnabledStateFollowTheControls) {
  EXPECT_FALSE(Shown(Of(form.picGo)));
  EXPECT_FALSE(Shown(Of(form.cmdTreeView)));
  EXPECT_FALSE(Shown(Of(form.txtOutputFile)));
  EXPECT_TRUE(Shown(Of(form.txtTarget)));
  form.cbOutputToFile.Value(1);
  EXPECT_TRUE(Shown(Of(form.txtOutputFile)));
  form.txtTarget.Enabled(False);
  EXPECT_FALSE(IsWindowEnabled(Of(form.txtTarget)));
  form.txtTarget.Enabled(True);
  EXPECT_TRUE(IsWindowEnabled(Of(form.txtTarget)));
}

TEST_F(Win32Binding, TabGoesThroughTheControlsInTheirOrder) {
  std::vector<HWND> order{Of(form.txtTarget),        Of(form.txtFileToSearch), Of(form.picBrowse),
                          Of(form.cboFilesToSearch), Of(form.picClear),        Of(form.txtResults)};
  for (size_t i = 0; i + 1 < order.size(); ++i)
    EXPECT_EQ(GetNextDlgTabItem(FormHwnd(), order[i], FALSE), order[i + 1]) << i;
}

// Tab and Shift+Tab as the keyboard gives them, through the form's keyboard handling.
TEST_F(Win32Binding, TabAndShiftTabKeepTheTabStripInTheCycle) {
  HWND strip = Of(form.tabMenu), first = Of(form.txtTarget), last = Of(form.txtResults);
  struct Step {
    HWND from;
    bool shift;
    HWND to;
  };
  for (const Step& s :
       {Step{strip, false, first}, Step{first, true, strip}, Step{last, false, strip},
        Step{strip, true, last}, Step{first, false, Of(form.txtFileToSearch)}}) {
    SetFocus(s.from);
    ASSERT_EQ(GetFocus(), s.from);
    PressTab(s.shift);
    EXPECT_EQ(GetFocus(), s.to) << (s.shift ? "Shift+Tab from " : "Tab from ")
                                << TextOf(s.from).size();
  }
  // On the other tab, the strip leads to that tab's first control; a combo box's edit field
  // counts as the combo box.
  form.tabMenu.Tab(1);
  SetFocus(strip);
  PressTab(false);
  EXPECT_EQ(GetFocus(), Of(form.cbCaseSensitive));
  form.tabMenu.Tab(0);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(Of(form.cboFilesToSearch), &info));
  SetFocus(info.hwndItem);
  PressTab(false);
  EXPECT_EQ(GetFocus(), Of(form.picClear));
}

// Go is a stop once it is shown: after the results box, before the strip again.
TEST_F(Win32Binding, TabReachesGoOnceItIsShown) {
  HWND strip = Of(form.tabMenu), last = Of(form.txtResults), go = Of(form.picGo);
  form.txtTarget.SetText(u"needle");
  form.txtFileToSearch.SetText(u"a.txt");
  form.txtFileToSearch.UserLoseFocus();
  ASSERT_TRUE(IsWindowVisible(go));
  struct Step {
    HWND from;
    bool shift;
    HWND to;
  };
  for (const Step& s : {Step{last, false, go}, Step{go, false, strip}, Step{strip, true, go},
                        Step{go, true, last}}) {
    SetFocus(s.from);
    PressTab(s.shift);
    EXPECT_EQ(GetFocus(), s.to) << (s.shift ? "Shift+Tab from " : "Tab from ") << s.from;
  }
}

// Enter in the search text searches once Go is shown; in the file box it adds the name, and the
// box keeps the keyboard for the next one.
TEST_F(Win32Binding, EnterSearchesFromTheSearchTextAndAddsFromTheFileBox) {
  TempDir dir;
  Text file = dir.Write("a.txt", "one needle\r\nnone\r\n");
  HWND target = Of(form.txtTarget), box = Of(form.txtFileToSearch);
  form.txtTarget.SetText(u"needle");
  SetFocus(target);
  Key(target, VK_RETURN);  // no file yet: Go is hidden, and Enter does nothing
  EXPECT_FALSE(form.lblMatchCount.Visible());

  SetFocus(box);
  SetWindowTextW(box, W(file));
  Key(box, VK_RETURN);
  EXPECT_EQ(GetFocus(), box);
  ASSERT_EQ(form.cboFilesToSearch.ListCount(), 1);
  EXPECT_EQ(form.cboFilesToSearch.List(0), file);
  EXPECT_EQ(TextOf(box), L"");
  EXPECT_EQ(TextOf(Of(form.lblSelectedFileCount)), L"1 file will be searched.");
  ASSERT_TRUE(IsWindowVisible(Of(form.picGo)));

  SetFocus(target);
  Key(target, VK_RETURN);
  EXPECT_EQ(form.txtResults.GetText(), file + u"\r\none needle\r\n");
  EXPECT_EQ(form.lblMatchCount.Caption(), u"1 match found");
  EXPECT_TRUE(IsWindowVisible(Of(form.lblMatchCount)));
  EXPECT_EQ(GetFocus(), target);
}

TEST_F(Win32Binding, AProgramChangeRaisesItsHandlerOnceAndShowsInTheWindow) {
  Counted changes(form.txtTarget.OnChange);
  form.txtTarget.SetText(u"needle");
  EXPECT_EQ(changes.count, 1);
  EXPECT_EQ(TextOf(Of(form.txtTarget)), L"needle");
  Counted clicks(form.cbOutputToFile.OnClick);
  form.cbOutputToFile.Value(1);
  EXPECT_EQ(clicks.count, 1);
  EXPECT_EQ(SendMessageW(Of(form.cbOutputToFile), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(Win32Binding, TypingAndClicksReachTheControlObjects) {
  Counted changes(form.txtTarget.OnChange);
  for (wchar_t c : std::wstring(L"abc")) SendMessageW(Of(form.txtTarget), WM_CHAR, c, 1);
  EXPECT_EQ(form.txtTarget.GetText(), u"abc");
  EXPECT_EQ(changes.count, 3);

  SendMessageW(Of(form.cbCaseSensitive), BM_CLICK, 0, 0);
  EXPECT_EQ(form.cbCaseSensitive.Value(), 1);
  EXPECT_EQ(SendMessageW(Of(form.cbCaseSensitive), BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageW(Of(form.obDisplayFileNames_Never), BM_CLICK, 0, 0);
  EXPECT_TRUE(form.obDisplayFileNames_Never.Value());
  EXPECT_FALSE(form.obDisplayFileNames_Match.Value());
  EXPECT_EQ(SendMessageW(Of(form.obDisplayFileNames_Match), BM_GETCHECK, 0, 0), BST_UNCHECKED);

  form.cbOutputToFile.Value(1);
  SendMessageW(Of(form.cmdGenerateOutputFile), BM_CLICK, 0, 0);
  EXPECT_FALSE(form.txtOutputFile.GetText().empty());
  EXPECT_EQ(TextOf(Of(form.txtOutputFile)), std::wstring(W(form.txtOutputFile.GetText())));
}

TEST_F(Win32Binding, LeavingTheFileBoxAndADoubleClickInTheListWork) {
  SetFocus(Of(form.txtFileToSearch));
  SetWindowTextW(Of(form.txtFileToSearch), L"a.txt");
  SetFocus(Of(form.txtTarget));  // the box loses the focus to another control of the form
  ASSERT_EQ(form.cboFilesToSearch.ListCount(), 1);
  EXPECT_EQ(form.cboFilesToSearch.List(0), u"a.txt");
  EXPECT_EQ(SendMessageW(Of(form.cboFilesToSearch), CB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(TextOf(Of(form.lblSelectedFileCount)), L"1 file will be searched.");

  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(Of(form.cboFilesToSearch), &info));
  SendMessageW(info.hwndItem, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
  EXPECT_EQ(form.cboFilesToSearch.ListCount(), 0);
  EXPECT_EQ(SendMessageW(Of(form.cboFilesToSearch), CB_GETCOUNT, 0, 0), 0);
}

TEST_F(Win32Binding, ATabChangeShowsTheOtherPage) {
  HWND tabs = Of(form.tabMenu);
  SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
  NMHDR header{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageW(GetParent(tabs), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
  EXPECT_EQ(form.tabMenu.Tab(), 1);
  EXPECT_TRUE(IsWindowVisible(Of(form.cbCaseSensitive)));
  EXPECT_FALSE(IsWindowVisible(Of(form.txtTarget)));
  form.tabMenu.Tab(0);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(IsWindowVisible(Of(form.txtTarget)));
}

TEST_F(Win32Binding, SpaceAndEnterPressAFocusedPicture) {
  form.cboFilesToSearch.AddItem(u"a.txt");
  form.cboFilesToSearch.AddItem(u"b.txt");
  HWND clear = Of(form.picClear);
  SetFocus(clear);
  EXPECT_EQ(GetFocus(), clear);
  Key(clear, VK_SPACE);
  EXPECT_EQ(form.cboFilesToSearch.ListCount(), 0);
  form.cboFilesToSearch.AddItem(u"a.txt");
  Key(clear, VK_RETURN);
  EXPECT_EQ(form.cboFilesToSearch.ListCount(), 0);
}

TEST_F(Win32Binding, AppendedTextIsShownAtTheNextProcessingOfMessages) {
  form.txtResults.AppendText(u"one\r\n");
  form.txtResults.AppendText(u"two\r\n");
  EXPECT_EQ(TextOf(Of(form.txtResults)), L"");
  desktop.DoEvents();
  EXPECT_EQ(TextOf(Of(form.txtResults)), L"one\r\ntwo\r\n");
  form.txtResults.AppendText(u"three\r\n");
  Pump();
  EXPECT_EQ(TextOf(Of(form.txtResults)), L"one\r\ntwo\r\nthree\r\n");
  form.txtResults.SetText(u"");
  EXPECT_EQ(TextOf(Of(form.txtResults)), L"");
}

TEST_F(Win32Binding, TheResultsBoxShowsItsFirstLineAfterTextIsAppended) {
  HWND box = Of(form.txtResults);
  std::u16string many;
  for (int i = 1; i <= 200; ++i) many += u"line " + std::u16string(1, u'a' + i % 26) + u"\r\n";
  form.txtResults.AppendText(many);
  desktop.DoEvents();
  EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_EQ(SendMessageW(box, EM_GETSEL, 0, 0), 0);
  // Where the user has scrolled and selected, the box stays while lines are added.
  SendMessageW(box, EM_SETSEL, 7, 12);
  SendMessageW(box, EM_LINESCROLL, 0, 50);
  ASSERT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 50);
  form.txtResults.AppendText(u"one more\r\n");
  desktop.DoEvents();
  EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 50);
  DWORD start = 0, end = 0;
  SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 7u);
  EXPECT_EQ(end, 12u);
}

TEST_F(Win32Binding, TheMenuCommandOpensTheAboutBoxAndEscClosesIt) {
  HMENU help = GetSubMenu(GetMenu(FormHwnd()), 1);
  ASSERT_NE(help, nullptr);
  wchar_t caption[32] = {};
  GetMenuStringW(help, 0, caption, 32, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(caption), L"&About");
  SendMessageW(FormHwnd(), WM_COMMAND, GetMenuItemID(help, 0), 0);
  HWND about = desktop.WindowOf(AboutForm()).Handle();
  EXPECT_TRUE(IsWindowVisible(about));
  EXPECT_EQ(TextOf(about), L"About Tolva");
  Key(desktop.WindowOf(AboutForm()).WindowOf(AboutForm().cmdOK), VK_ESCAPE);
  EXPECT_FALSE(AboutForm().Loaded());
  EXPECT_FALSE(IsWindowVisible(about));
  // The main window stays.
  EXPECT_TRUE(IsWindowVisible(FormHwnd()));
}

TEST(Win32Tree, ANodeClickAndTheNodesReachTheTree) {
  Win32Desktop desktop;
  desktop.quitWhenNoWindowRemains = false;
  frmTreeView tree;
  tree.Show();
  Node& top = tree.tvDir.Add(u"2/", u"Windows");
  tree.tvDir.Add(u"2/", Relationship::Child, u"3/", u"System32");
  HWND view = desktop.WindowOf(tree).WindowOf(tree.tvDir);
  EXPECT_EQ(ClassOf(view), L"SysTreeView32");
  EXPECT_EQ(SendMessageW(view, TVM_GETCOUNT, 0, 0), 2);
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(view, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  // The item goes in where the rectangle comes back.
  RECT r{};
  std::memcpy(&r, &item, sizeof item);
  ASSERT_TRUE(SendMessageW(view, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(view, &at);
  SetCursorPos(at.x, at.y);
  NMHDR header{view, static_cast<UINT_PTR>(GetDlgCtrlID(view)), static_cast<UINT>(NM_CLICK)};
  SendMessageW(GetParent(view), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
  ASSERT_TRUE(tree.tvDir.HasSelection());
  EXPECT_EQ(&tree.tvDir.SelectedItem(), &top);
  EXPECT_EQ(tree.lblInfo.Caption(), u"Windows");
  tree.tvDir.Clear();
  EXPECT_EQ(SendMessageW(view, TVM_GETCOUNT, 0, 0), 0);
}

namespace {
// The picture window as it draws itself, pixel by pixel.
std::vector<COLORREF> Drawn(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  HDC screen = GetDC(hwnd);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(hwnd, screen);
  return pixels;
}
}  // namespace

TEST_F(Win32Binding, AFocusedPictureShowsAFocusRectangle) {
  HWND clear = Of(form.picClear);
  // Focus cues show once the keyboard is used.
  SendMessageW(FormHwnd(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  SetFocus(Of(form.txtTarget));
  std::vector<COLORREF> before = Drawn(clear);
  SetFocus(clear);
  std::vector<COLORREF> focused = Drawn(clear);
  ASSERT_EQ(before.size(), focused.size());
  EXPECT_NE(before, focused);
  EXPECT_GT(before.size(), 1000u);  // the picture's whole place
}

// At 150 and 200 per cent the picture buttons' slots grow, and their pictures with them: the
// black border at the picture's right and bottom edges ends at the scaled size.
TEST(Win32Pictures, ThePicturesGrowWithTheScreensScale) {
  for (int dpi : {96, 144, 192}) {
    ScopedScreenDpi scale(dpi);
    Win32Desktop desktop;
    desktop.quitWhenNoWindowRemains = false;
    frmTolva form;
    form.Show();
    for (const Control* picture : {&form.picBrowse, &form.picClear}) {
      HWND hwnd = desktop.WindowOf(form).WindowOf(*picture);
      RECT r;
      GetClientRect(hwnd, &r);
      EXPECT_EQ(r.right, MulDiv(1335, dpi, 1440)) << dpi;
      EXPECT_EQ(r.bottom, MulDiv(375, dpi, 1440)) << dpi;
      std::vector<COLORREF> pixels = Drawn(hwnd);
      int right = -1, bottom = -1;
      for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x) {
          COLORREF c = pixels[static_cast<size_t>(y * r.right + x)];
          if (GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96) {
            right = std::max(right, x);
            bottom = std::max(bottom, y);
          }
        }
      // 89 x 25 pixels at 96 DPI.
      EXPECT_NEAR(right + 1, MulDiv(89, dpi, 96), 1) << picture->Name() << " at " << dpi;
      EXPECT_NEAR(bottom + 1, MulDiv(25, dpi, 96), 1) << picture->Name() << " at " << dpi;
    }
  }
}

// The component's settings reach the system's dialog; its answer, one name or a directory and
// names up to the double NUL, comes back as the component's file name.
TEST(Win32Dialogs, TheSystemsDialogGetsTheSettingsAndItsAnswerComesBack) {
  Win32Desktop desktop;
  CommonDialog dialog;
  dialog.MaxFileSize(4096);
  dialog.CancelError(True);
  dialog.Flags(OFN::Explorer | OFN::FileMustExist | OFN::AllowMultiSelect);
  dialog.DefaultExt(u".tlv");
  dialog.Filter(u"Options|*.tlv|All|*.*");
  dialog.FileName(u"C:\\data\\last.txt");
  std::wstring start, ext, filter;
  DWORD flags = 0, size = 0;
  std::wstring reply(L"C:\\data\0a.txt\0b.txt\0\0", 21);
  desktop.onFileDialog = [&](OPENFILENAMEW& ofn, DWORD&) {
    start = ofn.lpstrFile;
    ext = ofn.lpstrDefExt;
    filter.assign(ofn.lpstrFilter, 23);
    flags = ofn.Flags;
    size = ofn.nMaxFile;
    std::copy(reply.begin(), reply.end(), ofn.lpstrFile);
    return TRUE;
  };
  dialog.ShowOpen();
  EXPECT_EQ(start, L"C:\\data\\last.txt");
  EXPECT_EQ(ext, L"tlv");
  EXPECT_EQ(filter, std::wstring(L"Options\0*.tlv\0All\0*.*\0\0", 23));
  EXPECT_EQ(flags, static_cast<DWORD>(OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT));
  EXPECT_EQ(size, 4096u);
  EXPECT_EQ(dialog.FileName(), Text(u"C:\\data\0a.txt\0b.txt", 19));
  // Cancelled: the cancel error; more names than the buffer holds: error 20476. The name stays.
  for (DWORD failure : {DWORD{0}, DWORD{FNERR_BUFFERTOOSMALL}}) {
    desktop.onFileDialog = [failure](OPENFILENAMEW&, DWORD& error) {
      error = failure;
      return FALSE;
    };
    try {
      dialog.ShowSave();
      ADD_FAILURE() << "no error for " << failure;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), failure ? 20476 : 32755);
    }
    EXPECT_EQ(dialog.FileName(), Text(u"C:\\data\0a.txt\0b.txt", 19));
  }
}

// Long searches clicked on Go: every result line reaches the results box. The times are printed
// for the record (7,500, 15,000 and 30,000 lines, to see that they grow in proportion); nothing
// is asserted about them.
TEST(Win32Search, EveryResultLineOfALongSearchReachesTheResultsBox) {
  ResetProgramEnded();
  Win32Desktop desktop;
  desktop.quitWhenNoWindowRemains = false;
  TempDir dir;
  for (int lines : {7500, 15000, 30000}) {
    ResetGlobalBehavior();
    std::string content;
    std::wstring expected;
    for (int i = 1; i <= lines; ++i) {
      std::string line = "line " + std::to_string(i) + " holds a needle";
      content += line + "\r\n";
      expected += std::wstring(line.begin(), line.end()) + L"\r\n";
    }
    Text file = dir.Write("many" + std::to_string(lines) + ".txt", content);
    frmTolva form;
    form.Show();
    form.txtTarget.UserType(u"needle");
    form.txtFileToSearch.UserType(file);
    form.txtFileToSearch.UserLoseFocus();
    form.obDisplayFileNames_Never.Value(True);
    ASSERT_TRUE(form.picGo.Visible());
    HWND go = desktop.WindowOf(form).WindowOf(form.picGo);
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    SendMessageW(GetParent(go), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(go), BN_CLICKED),
                 reinterpret_cast<LPARAM>(go));
    QueryPerformanceCounter(&end);
    std::printf("%d result lines: %lld ms from Go to the shown results\n", lines,
                (end.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart);
    EXPECT_EQ(form.lblMatchCount.Caption(), DecimalText(lines) + u" matches found");
    // Shown by the search's own end, before any later processing of messages.
    EXPECT_EQ(TextOf(desktop.WindowOf(form).WindowOf(form.txtResults)), expected);
  }
}

TEST_F(Win32Binding, ToolTipsAndTheBusyPointer) {
  HWND tips = static_cast<HWND>(GetPropW(FormHwnd(), L"TolvaToolTips"));
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(ClassOf(tips), L"tooltips_class32");
  // The list's tip, on the combo box and on its edit field.
  EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
  wchar_t text[80] = {};
  TTTOOLINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = FormHwnd();
  info.uId = reinterpret_cast<UINT_PTR>(Of(form.cboFilesToSearch));
  info.lpszText = text;
  SendMessageW(tips, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(std::wstring(text), L"Files to be grepped");

  EXPECT_FALSE(Busy());
  desktop.SetPointer(Pointer::Hourglass);
  EXPECT_TRUE(Busy());
  EXPECT_EQ(SendMessageW(FormHwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(FormHwnd()),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
            TRUE);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  desktop.SetPointer(Pointer::Default);
  EXPECT_FALSE(Busy());
}

TEST_F(Win32Binding, AMenuItemThatIsNotVisibleHasNoEntryUntilItIsAgain) {
  HMENU file = GetSubMenu(GetMenu(FormHwnd()), 0);
  auto captions = [file] {
    std::vector<std::wstring> out;
    for (int i = 0; i < GetMenuItemCount(file); ++i) {
      wchar_t caption[40] = {};
      GetMenuStringW(file, i, caption, 40, MF_BYPOSITION);
      out.push_back(caption);
    }
    return out;
  };
  EXPECT_EQ(captions(),
            (std::vector<std::wstring>{L"&Load Options...", L"&Save Options", L"&Exit"}));
  form.mnuSaveOptions.Visible(False);
  EXPECT_EQ(captions(), (std::vector<std::wstring>{L"&Load Options...", L"&Exit"}));
  form.mnuSaveOptions.Caption(u"&Save");
  form.mnuSaveOptions.Enabled(False);
  form.mnuSaveOptions.Visible(True);
  EXPECT_EQ(captions(), (std::vector<std::wstring>{L"&Load Options...", L"&Save", L"&Exit"}));
  EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_GRAYED);
  form.Exit.Checked(True);
  EXPECT_TRUE(GetMenuState(file, 2, MF_BYPOSITION) & MF_CHECKED);
}

namespace {
// What Explorer hands a window that files are dropped on: a DROPFILES block and the wide names,
// each ended by a NUL, and one more NUL after the last.
HGLOBAL DropOf(const std::vector<std::wstring>& names) {
  std::wstring list;
  for (const std::wstring& n : names) list += n + L'\0';
  list += L'\0';
  const size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  std::memcpy(header + 1, list.data(), list.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return memory;
}
}  // namespace

TEST_F(Win32Binding, FilesDroppedFromExplorerJoinTheList) {
  EXPECT_NE(GetWindowLongPtrW(FormHwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  SendMessageW(FormHwnd(), WM_DROPFILES,
               reinterpret_cast<WPARAM>(DropOf({L"C:\\data\\a b.txt", L"C:\\data\\logs"})), 0);
  SendMessageW(FormHwnd(), WM_DROPFILES,
               reinterpret_cast<WPARAM>(DropOf({L"C:\\data\\\u00e9.txt"})), 0);
  ASSERT_EQ(form.cboFilesToSearch.ListCount(), 3);
  EXPECT_EQ(form.cboFilesToSearch.List(0), u"C:\\data\\a b.txt");
  EXPECT_EQ(form.cboFilesToSearch.List(1), u"C:\\data\\logs");
  EXPECT_EQ(form.cboFilesToSearch.List(2), u"C:\\data\\\u00e9.txt");
  HWND list = Of(form.cboFilesToSearch);
  EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(TextOf(Of(form.lblSelectedFileCount)), L"3 files will be searched.");
}
