#pragma once
// What a screen reader learns of a control's window through Microsoft Active Accessibility: the
// role and the name of ui/controls' Accessible.h; everything else (state, place, children, the
// default action) as the system's own object for the window tells it.
#include "ui/win32/Win32Ui.h"

class Binding;

// Makes hwnd (a control's window, or a part of it such as a combo box's edit field, which keeps
// its own role) answer WM_GETOBJECT with the control's role and name while the binding exists.
void MakeAccessible(HWND hwnd, Binding& binding);
void EndAccessible(HWND hwnd);
