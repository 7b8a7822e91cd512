/*
 * Runs the file association and the registry interface against the real Windows registry and
 * checks the outcome by a separate route. What the program writes is read back with direct ANSI or
 * wide system calls, or with reg.exe, so an error shared by its own writing and reading would
 * still show. Tests that make their own keys put them below one test key, which the fixture
 * removes after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Text.h"
#include "platform/Registry.h"
#include "shell/basFileAssociation.h"
#include "tests/win32/Win32Support.h"

namespace {

using platform::RegKey;
using platform::TheRegistry;

// Holds the code of the last call made, and the bytes exactly as counted by the system, so a
// terminating zero is part of them.
struct Stored {
  LONG result = -1;
  DWORD type = 0;
  std::string bytes;
};

// The default value of a key below a root, read with the system's own calls.
Stored ReadDefault(HKEY root, const char* key, const char* value = "") {
  Stored s;
  HKEY h;
  // If this fails, h was never set, hence the return before anything is closed.
  s.result = RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &h);
  if (s.result != ERROR_SUCCESS) return s;
  char data[1024];
  DWORD size = sizeof data;
  // size goes in as the room in data and comes back as the bytes stored; a value over 1024 bytes
  // fails here and leaves bytes empty.
  s.result = RegQueryValueExA(h, value, nullptr, &s.type, reinterpret_cast<BYTE*>(data), &size);
  if (s.result == ERROR_SUCCESS) s.bytes.assign(data, size);
  RegCloseKey(h);
  return s;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

constexpr const char* kTestKey = "Software\\Tolva Tests";

// The shell's open command: this program's own path, as the system names it, and the document,
// each quoted.
std::string Command() {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  // n excludes the terminating zero. The shell puts the document's path in place of %1, and the
  // quotes keep a path with spaces one argument.
  return "\"" + std::string(self, n) + "\" -f \"%1\"";
}

class Registry : public ::testing::Test {
 protected:
  // Runs even after a failed ASSERT, and takes the subkeys along. Where a test made no such key
  // the call merely fails, and its result is ignored.
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey); }
};

}  // namespace

TEST_F(Registry, AssociationWritesTheThreeKeysAsTextWithOneZeroByte) {
  ASSERT_EQ(CreateFileAssociation(u"tlv", u"tolva.exe"), True);
  ASSERT_EQ(CreateFileAssociation(u"tlv", u"tolva.exe"), True);  // again: the same values
  struct Case {
    const char* key;
    std::string value;
  };
  for (const Case& c :
       {Case{".tlv", "tolva.exe.Document"}, Case{"tolva.exe.Document", "tolva.exe Document"},
        Case{"tolva.exe.Document\\shell\\open\\command", Command()}}) {
    // This root merges the machine's and the user's classes, so the value is found whichever of
    // the two holds it.
    Stored s = ReadDefault(HKEY_CLASSES_ROOT, c.key);
    ASSERT_EQ(s.result, ERROR_SUCCESS) << c.key;
    EXPECT_EQ(s.type, static_cast<DWORD>(REG_SZ)) << c.key;
    // The zero is added as a counted string, because appending the literal "\0" would add nothing.
    EXPECT_EQ(s.bytes, c.value + std::string(1, '\0')) << c.key;
  }
}

// A text that the code page cannot hold reaches the registry whole, through the wide function.
TEST_F(Registry, ATextOutsideTheCodePageIsStoredWide) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                            nullptr),
            ERROR_SUCCESS);
  const Text value = u"\"C:\\\u03a9 Programme\\\u65e5\\tolva.exe\" -f \"%1\"";
  ASSERT_EQ(SetRegistryValue(reinterpret_cast<platform::RegKey>(h), u"", platform::kRegSz, value),
            platform::kSuccess);
  wchar_t data[256] = {};
  DWORD size = sizeof data, type = 0;
  ASSERT_EQ(RegQueryValueExW(h, L"", nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
            ERROR_SUCCESS);
  RegCloseKey(h);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // The size is in bytes: two for each UTF-16 unit, with one more unit for the terminating zero.
  EXPECT_EQ(size, (value.size() + 1) * 2);
  EXPECT_EQ(Text(data, data + value.size()), value);
}

TEST_F(Registry, TheSystemsOwnToolSeesTheAssociation) {
  ASSERT_EQ(CreateFileAssociation(u"tlv", u"tolva.exe"), True);
  TempDir dir;
  struct Case {
    const wchar_t* key;
    std::string line;
  };
  // Matched from the type onwards, since reg.exe prints the name of a default value in the
  // system's language. The line end added in the search stops a longer value from passing.
  for (const Case& c :
       {Case{L"HKCR\\.tlv", "REG_SZ    tolva.exe.Document"},
        Case{L"HKCR\\tolva.exe.Document", "REG_SZ    tolva.exe Document"},
        Case{L"HKCR\\tolva.exe.Document\\shell\\open\\command", "REG_SZ    " + Command()}}) {
    std::wstring out = WideOf(dir.path() / "reg.txt");
    ASSERT_EQ(RunToEnd(L"reg.exe query \"" + std::wstring(c.key) + L"\" /ve", out), 0);
    std::string text = dir.Read("reg.txt");
    EXPECT_NE(text.find(c.line + "\r\n"), std::string::npos) << text;
  }
}

TEST_F(Registry, KeysAndValuesByThePlatformInterface) {
  RegKey key = 0;
  // A name in the code page reaches the system as that character.
  Text name = FromCodePage(kTestKey) + u"\\Caf\u00e9";
  ASSERT_EQ(TheRegistry().CreateKeyEx(platform::kCurrentUser, name, platform::kOptionNonVolatile,
                                      0x3F, key),
            platform::kSuccess);
  EXPECT_EQ(TheRegistry().SetValueEx(key, u"", platform::kRegSz, Bytes(std::string("v\xe9\0", 3))),
            platform::kSuccess);
  // Without the length 4 the string would end at its first zero, leaving one byte of the DWORD 42,
  // stored lowest byte first.
  EXPECT_EQ(
      TheRegistry().SetValueEx(key, u"n", platform::kRegDword, Bytes(std::string("\x2a\0\0\0", 4))),
      platform::kSuccess);
  EXPECT_EQ(TheRegistry().CloseKey(key), platform::kSuccess);

  HKEY wide;
  ASSERT_EQ(
      RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Tolva Tests\\Caf\u00e9", 0, KEY_READ, &wide),
      ERROR_SUCCESS);
  wchar_t text[16] = {};
  DWORD size = sizeof text;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExW(wide, L"", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(text), L"v\u00e9");
  RegCloseKey(wide);

  ASSERT_EQ(TheRegistry().OpenKeyEx(platform::kCurrentUser, name, 0, 0x2003F, key),
            platform::kSuccess);
  std::vector<std::uint8_t> data(16, 0x55);
  std::uint32_t t = 0, n = 16;
  ASSERT_EQ(TheRegistry().QueryValueEx(key, u"n", t, data, n), platform::kSuccess);
  EXPECT_EQ(t, platform::kRegDword);
  ASSERT_EQ(n, 4u);
  // Five bytes are compared though four were stored: the 0x55 after them shows that nothing was
  // written past the value.
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + 5),
            (std::vector<std::uint8_t>{0x2a, 0, 0, 0, 0x55}));

  // Too small a buffer: the size needed, and the buffer untouched.
  std::vector<std::uint8_t> small(2, 0x55);
  n = 2;
  EXPECT_EQ(TheRegistry().QueryValueEx(key, u"", t, small, n), platform::kMoreData);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(small, (std::vector<std::uint8_t>{0x55, 0x55}));
  // n is both room and result, so it must be set again before each query.
  n = 16;
  EXPECT_EQ(TheRegistry().QueryValueEx(key, u"missing", t, data, n), platform::kFileNotFound);
  EXPECT_EQ(TheRegistry().CloseKey(key), platform::kSuccess);

  EXPECT_EQ(TheRegistry().OpenKeyEx(platform::kCurrentUser, FromCodePage(kTestKey) + u"\\none", 0,
                                    0x3F, key),
            platform::kFileNotFound);
}

TEST_F(Registry, TheLocalMachineRootIsTheSystems) {
  char windows[MAX_PATH];
  UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
  ASSERT_GT(n, 0u);
  RegKey key = 0;
  ASSERT_EQ(
      TheRegistry().OpenKeyEx(platform::kLocalMachine,
                              u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, 0x2003F, key),
      platform::kSuccess);
  std::vector<std::uint8_t> data(1024, 0);
  std::uint32_t type = 0, size = 1024;
  ASSERT_EQ(TheRegistry().QueryValueEx(key, u"SystemRoot", type, data, size), platform::kSuccess);
  TheRegistry().CloseKey(key);
  EXPECT_EQ(type, platform::kRegSz);
  // The directory's length n leaves out the terminating zero, which the stored size includes.
  ASSERT_EQ(size, n + 1);
  // Compared in upper case because the two sources may spell the same path with different
  // capitals; the range stops at n to drop the zero.
  EXPECT_EQ(UCase(FromCodePage(std::string(data.begin(), data.begin() + n))),
            UCase(FromCodePage(windows)));
}
