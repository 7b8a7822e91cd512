#pragma once
// The system's headers for the Win32 implementations, and conversions between the program's
// texts and what the calls take: ANSI code page bytes for the "A" functions, wide strings for
// the "W" ones.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "common/Text.h"
#include "common/Types.h"

namespace platform::win32 {

// In the code page the platform installed; characters it lacks become '?', as the system does.
inline std::string Ansi(const Text& text) { return ToCodePage(text); }

inline std::wstring Wide(const Text& text) { return std::wstring(text.begin(), text.end()); }

inline Text FromWide(const wchar_t* s, std::size_t n) { return Text(s, s + n); }

}  // namespace platform::win32
