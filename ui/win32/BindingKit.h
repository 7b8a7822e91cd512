#pragma once
// What the bindings of the kinds share inside the backend, and the function that makes the
// binding of each kind; each kind's binding lives in its own file (LabelBinding.cpp, ...).
#include <memory>

#include "ui/controls/Control.h"
#include "ui/win32/Bindings.h"
#include "ui/win32/Win32Ui.h"

// The window style of a text alignment, of the three a window class gives.
DWORD TextAlignmentStyle(Alignment a, DWORD left, DWORD center, DWORD right);

std::unique_ptr<Binding> MakeLabelBinding(Label& c, HWND parent, POINT origin);
std::unique_ptr<Binding> MakeCommandButtonBinding(CommandButton& c, HWND parent, POINT origin);
std::unique_ptr<Binding> MakeFrameBinding(Frame& c, HWND parent, POINT origin);
std::unique_ptr<Binding> MakeToggleBinding(CheckBox& c, HWND parent, POINT origin, DWORD style);
std::unique_ptr<Binding> MakeToggleBinding(OptionButton& c, HWND parent, POINT origin, DWORD style);
std::unique_ptr<Binding> MakePictureButtonBinding(PictureButton& c, HWND parent, POINT origin);
std::unique_ptr<Binding> MakeProgressBarBinding(ProgressBar& c, HWND parent, POINT origin);
std::unique_ptr<Binding> MakeTabContainerBinding(TabContainer& c, HWND parent, POINT origin);
std::unique_ptr<Binding> MakeTextBoxBinding(TextBox& c, HWND parent, POINT origin);
std::unique_ptr<Binding> MakeComboBoxBinding(ComboBox& c, HWND parent, POINT origin);
std::unique_ptr<Binding> MakeTreeViewBinding(TreeView& c, HWND parent, POINT origin);
