#pragma once
// The smaller services of the operating system.
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/Types.h"

namespace platform {

// Installs the system's code page and its locale's upper- and lower-case mapping into the text
// conversions. main() calls it first.
void InstallSystemText();
// Whether the user's locale (setlocale(LC_ALL, "")) has UTF-8 as its character set; POSIX only.
bool LocaleIsUtf8();

// A name as the system's path and back, with the program's own conversions, which take any code
// units (a lone surrogate included) and never throw.
std::filesystem::path NativePath(const Text& name);
Text PathText(const std::filesystem::path& path);

// The path separator: "/" on POSIX, "\" on Windows.
char16_t PathSeparator();

// The temporary path in the two-call manner of the system: with a buffer smaller than the
// answer, returns the number of characters needed including the terminating NUL and leaves the
// buffer alone; otherwise fills the buffer with the path and returns its length without the NUL.
// 0 when the system has no temporary path.
std::uint32_t QueryTempPath(std::uint32_t bufferLength, Text& buffer);

// The directory of the running executable, without a trailing separator.
Text ExecutableDirectory();
// The running executable's full path (on Windows, the module's own name).
Text ExecutablePath();

// The argument text of the command line: what follows the program's name. POSIX keeps the
// arguments main() was given (RememberArguments) joined by single spaces.
Text CommandLineArguments();
void RememberArguments(int argc, char** argv);

// How many processors the process may run on: those of its affinity mask (taskset, a
// container's CPU set), at least 1.
unsigned UsableProcessors();

// Where the directory tree browser starts: "/" on POSIX, "c:\" on Windows.
Text TreeStartDirectory();

// Directory listings.
constexpr std::uint32_t kAttrReadOnly = 0x1;
constexpr std::uint32_t kAttrHidden = 0x2;
constexpr std::uint32_t kAttrSystem = 0x4;
constexpr std::uint32_t kAttrDirectory = 0x10;
constexpr std::uint32_t kAttrArchive = 0x20;
constexpr std::uint32_t kAttrNormal = 0x80;

struct FindData {
  std::uint32_t attributes = 0;
  // The name, ended by the first NUL, as the system's record holds it.
  std::array<char16_t, 260> fileName{};
};

using FindHandle = std::intptr_t;
constexpr FindHandle kInvalidFindHandle = -1;

// pattern is a directory and a last part that may hold * and ? ("/tmp/*.*", "C:\x\Tolva0001.txt").
// "." and ".." are listed as the system lists them. On POSIX a name that begins with "." is
// hidden, and a symbolic link is never a directory.
// The system's calls; the program lists through Listing, which closes what it opened.
FindHandle FindFirstEntry(const Text& pattern, FindData& data);
bool FindNextEntry(FindHandle handle, FindData& data);
void FindCloseListing(FindHandle handle);

// The entries a pattern matches, one at a time, closed when the listing ends.
class Listing {
 public:
  // Reads the first entry into data; IsOpen() is false when nothing matches.
  Listing(const Text& pattern, FindData& data) : handle_(FindFirstEntry(pattern, data)) {}
  ~Listing() {
    if (IsOpen()) FindCloseListing(handle_);
  }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  bool IsOpen() const { return handle_ != kInvalidFindHandle; }
  // The next entry; false after the last.
  bool Next(FindData& data) { return IsOpen() && FindNextEntry(handle_, data); }

 private:
  FindHandle handle_;
};

// An ordinary file of exactly this name exists: read-only and archive files are ordinary;
// directories, hidden and system entries are not seen. The listing of one exact name that the
// program uses as its existence test.
bool OrdinaryFileExists(const Text& name);

}  // namespace platform
