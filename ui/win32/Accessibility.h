#pragma once
// What a screen reader learns of a control's window through Microsoft Active Accessibility: the
// role and the name of ui/controls' Accessible.h; everything else (state, place, children, the
// default action) as the system's own object for the window tells it.
#include "ui/win32/Win32Ui.h"

// Makes hwnd (a control's window owner itself, or a part of it such as a combo box's edit field,
// which keeps its own role) answer WM_GETOBJECT with the role and name of the control whose
// binding the property kBindingProp of owner holds, while it holds one.
void MakeAccessible(HWND hwnd, HWND owner);
void EndAccessible(HWND hwnd);
