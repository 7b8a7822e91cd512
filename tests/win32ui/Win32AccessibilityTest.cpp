// What a screen reader reads of the windows through Microsoft Active Accessibility: each
// control's role and name, as the client asks for the window's object.
#include <gtest/gtest.h>

#include <string>

#include "ui/frmTolva.h"
#include "ui/win32/FormWindow.h"
#include "ui/win32/Win32Desktop.h"
// After the backend's headers, which keep the system's RGB macro out of the control objects' way.
#include <oleacc.h>

using namespace win32ui;

namespace {

// The defaults stand when the window gives no object or no answer.
struct Read {
  LONG role = 0;
  std::wstring name;
  bool named = false;
};

// Asks as a screen reader would: it gets the IAccessible object of the window's client area and
// reads role and name from it. The object and the name string belong to the caller and are
// released here.
Read ReadOf(HWND hwnd) {
  Read read;
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT),
                                        __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&object))) ||
      !object)
    return read;
  VARIANT self;
  VariantInit(&self);
  // The object is asked about itself, not about one of its children.
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT role;
  VariantInit(&role);
  // A role may also come as a string, which this reading does not take.
  if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4) read.role = role.lVal;
  BSTR name = nullptr;
  // S_FALSE means that there is no name and would pass SUCCEEDED, so the result is compared with
  // S_OK itself.
  if (object->get_accName(self, &name) == S_OK && name) {
    read.named = true;
    read.name.assign(name, SysStringLen(name));
  }
  // A null string is allowed here.
  SysFreeString(name);
  object->Release();
  return read;
}

}  // namespace

TEST(Win32Accessibility, EachControlHasItsRoleAndName) {
  // COM has to outlast the windows and their accessible objects, so the desktop and the form live
  // in an inner block that ends before CoUninitialize.
  CoInitialize(nullptr);
  {
    Win32Desktop desktop;
    desktop.quitWhenNoWindowRemains = false;
    frmTolva form;
    form.Show();
    form.txtTarget.SetText(u"needle");  // shows Go
    // The output file's box is shown only while this option is set.
    form.cbOutputToFile.Value(1);
    // A null name stands for a control that must give no name at all, as the tab strip does. The
    // picture controls are windows of their own class and must still be read as push buttons, and
    // text boxes carry the name of the label that describes them.
    struct Case {
      const Control& control;
      LONG role;
      const wchar_t* name;
    };
    for (const Case& c : {
             Case{form.picGo, ROLE_SYSTEM_PUSHBUTTON, L"Go"},
             Case{form.picBrowse, ROLE_SYSTEM_PUSHBUTTON, L"Browse"},
             Case{form.picClear, ROLE_SYSTEM_PUSHBUTTON, L"Clear"},
             Case{form.picBrowse1, ROLE_SYSTEM_PUSHBUTTON, L"Browse"},
             Case{form.cmdResetToDeaults, ROLE_SYSTEM_PUSHBUTTON, L"Reset to Defaults"},
             Case{form.txtTarget, ROLE_SYSTEM_TEXT, L"Search For"},
             Case{form.txtFileToSearch, ROLE_SYSTEM_TEXT, L"Search In"},
             Case{form.cboFilesToSearch, ROLE_SYSTEM_COMBOBOX, L"Search In"},
             Case{form.txtResults, ROLE_SYSTEM_TEXT, L"Results"},
             Case{form.txtMatchesPerLine, ROLE_SYSTEM_TEXT, L"Require at least"},
             Case{form.txtOutputFile, ROLE_SYSTEM_TEXT, L"Results File"},
             Case{form.obDisplayFileNames_Never, ROLE_SYSTEM_RADIOBUTTON, L"Never"},
             Case{form.obDisplayFileNames_Match, ROLE_SYSTEM_RADIOBUTTON,
                  L"Only When a Match is Found"},
             Case{form.cbCaseSensitive, ROLE_SYSTEM_CHECKBUTTON,
                  L"Perform a Case Sensitive Search"},
             Case{form.frameDisplayFileNames, ROLE_SYSTEM_GROUPING, L"Display File Names"},
             Case{form.lblTarget, ROLE_SYSTEM_STATICTEXT, L"Search For"},
             Case{form.tabMenu, ROLE_SYSTEM_PAGETABLIST, nullptr},
             Case{form.pb, ROLE_SYSTEM_PROGRESSBAR, L"Progress"},
         }) {
      Read read = ReadOf(desktop.WindowOf(form).WindowOf(c.control));
      EXPECT_EQ(read.role, c.role) << c.control.Name();
      // Whether there is a name is checked apart from its text, since an empty name and no name
      // would otherwise look alike.
      EXPECT_EQ(read.named, c.name != nullptr) << c.control.Name();
      if (c.name) {
        EXPECT_EQ(read.name, c.name) << c.control.Name();
      }
    }
    // The combo box's edit field, which has the keyboard, is named as the combo box.
    COMBOBOXINFO info{};
    // GetComboBoxInfo fails unless the size is filled in first.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(desktop.WindowOf(form).WindowOf(form.cboFilesToSearch), &info));
    Read edit = ReadOf(info.hwndItem);
    EXPECT_EQ(edit.name, L"Search In");
    EXPECT_EQ(edit.role, ROLE_SYSTEM_TEXT);
  }
  CoUninitialize();
}
