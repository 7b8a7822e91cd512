#pragma once
// The picture button's window: an image file drawn at its top left, a focus rectangle while it
// has the keyboard focus, and a click by the mouse, Space or Enter told to its parent as
// BN_CLICKED.
#include "common/Types.h"
#include "ui/win32/Win32Ui.h"

// Loads the picture (GIF, PNG, JPEG or BMP, decoded by GDI+) into the window; an empty path or
// a file that cannot be decoded shows nothing.
void SetPictureFile(HWND picture, const Text& path);
LRESULT CALLBACK PictureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
