#pragma once
// Directory listings by pattern, in the system's manner.
#include <array>
#include <cstdint>

#include "common/Types.h"

namespace platform {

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
