// The temporary path, the executable's directory, the command line and directory listings on
// POSIX. File names are UTF-8.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/Text.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace platform {

// Answers the length without the closing null when the path fits, else the size needed with the
// null, leaving buffer untouched. For "/tmp" a bufferLength of 4 returns 5 and writes nothing; 5
// writes the path and returns 4. An unset or empty TMPDIR counts as "/tmp".
std::uint32_t QueryTempPath(std::uint32_t bufferLength, Text& buffer) {
  const char* tmp = std::getenv("TMPDIR");
  Text path = FromUtf8(tmp && *tmp ? tmp : "/tmp");
  std::uint32_t length = static_cast<std::uint32_t>(path.size());
  if (bufferLength < length + 1) return length + 1;
  // The text only ever grows here; a longer one keeps its characters after the null.
  if (buffer.size() < bufferLength) buffer.resize(bufferLength, u'\0');
  buffer.replace(0, length, path);
  buffer[length] = u'\0';
  return length;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts the processors this thread may run on, which can be fewer than are
  // online. The call fails where the kernel's mask is larger than cpu_set_t; the online count then
  // stands in, and the answer is at least 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

Text ExecutablePath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? Text() : FromUtf8(exe.string());
}

Text ExecutableDirectory() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without the link the current directory stands in, while ExecutablePath answers an empty text
  // in the same case.
  if (ec) return FromUtf8(fs::current_path(ec).string());
  return FromUtf8(exe.parent_path().string());
}

namespace {
Text gArguments;
}

// Leaves out argv[0] and joins the rest with single blanks, adding no quotes: the two arguments "a
// b" and "c" become "a b c".
void RememberArguments(int argc, char** argv) {
  gArguments.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) gArguments += u' ';
    gArguments += FromUtf8(argv[i]);
  }
}

Text CommandLineArguments() { return gArguments; }

namespace {

// The system's pattern rules: "*" any run of characters, "?" one character; a pattern that ends
// in ".*" also takes the names without that dot, so "*.*" takes every name.
bool Matches(const char16_t* p, const char16_t* pe, const char16_t* n, const char16_t* ne) {
  // Only the latest star is remembered. On a mismatch it takes one more character and matching
  // resumes behind it: "*ab" on "aab" fails at the second "a", lets the star take the first, then
  // fits.
  const char16_t *starP = nullptr, *starN = nullptr;
  while (n < ne) {
    // Tested before plain equality, so that a "*" in the name itself cannot use up the pattern's
    // star as an ordinary character.
    if (p < pe && *p == u'*') {
      starP = ++p;
      starN = n;
    } else if (p < pe && (*p == u'?' || *p == *n)) {
      ++p, ++n;
    } else if (starP) {
      p = starP;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pe && *p == u'*') ++p;
  return p == pe;
}

// Letters must agree in case. The second try drops the last two characters: "data.*" takes "data"
// as well as "data.txt".
bool NameMatches(const Text& pattern, const Text& name) {
  const char16_t* p = pattern.data();
  if (Matches(p, p + pattern.size(), name.data(), name.data() + name.size())) return true;
  std::size_t n = pattern.size();
  return n >= 2 && pattern[n - 2] == u'.' && pattern[n - 1] == u'*' &&
         Matches(p, p + n - 2, name.data(), name.data() + name.size());
}

bool HasWildcards(const Text& s) { return s.find_first_of(u"*?") != Text::npos; }

// The record of one entry from its status.
void Describe(const struct stat& st, const Text& name, FindData& data) {
  std::uint32_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= kAttrDirectory;
  // The length test leaves out ".", the comparison leaves out "..".
  if (name.size() > 1 && name[0] == u'.' && name != u"..") attributes |= kAttrHidden;
  // Read-only means that nobody has a write bit, not that this user may not write.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= kAttrReadOnly;
  data.attributes = attributes ? attributes : kAttrNormal;
  data.fileName.fill(u'\0');
  // One place stays free, so a name that is too long is cut and still ends in a null.
  std::size_t n = std::min(name.size(), data.fileName.size() - 1);
  std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n), data.fileName.begin());
}

// False when the entry has gone in the meantime.
bool Describe(const std::string& path, const Text& name, FindData& data) {
  struct stat st;
  // lstat describes a link itself, so a link whose target is gone is still found.
  if (lstat(path.c_str(), &st) != 0) return false;
  Describe(st, name, data);
  return true;
}

// Owns the directory stream. For an exact name dir stays null, so Next ends at once after the
// first result.
struct OpenListing {
  DIR* dir = nullptr;
  std::string directory;  // ends in "/"
  Text pattern;
  ~OpenListing() {
    if (dir) closedir(dir);
  }
  bool Next(FindData& data) {
    if (!dir) return false;
    while (dirent* e = readdir(dir)) {
      Text name = FromUtf8(e->d_name);
      if (!NameMatches(pattern, name)) continue;
      // Relative to the open directory, so that an entry whose full path is longer than the
      // system allows is still listed.
      struct stat st;
      if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      Describe(st, name, data);
      return true;
    }
    return false;
  }
};

// Guards the map and the counter, and is held throughout Next, so that a listing cannot be closed
// while another thread reads from it.
std::mutex gListingsMutex;
std::map<FindHandle, std::unique_ptr<OpenListing>> gListings;
FindHandle gNextListing = 1;

}  // namespace

FindHandle FindFirstEntry(const Text& pattern, FindData& data) {
  if (pattern.empty() || pattern.find(u'\0') != Text::npos) return kInvalidFindHandle;
  std::size_t slash = pattern.rfind(u'/');
  Text directory = slash == Text::npos ? Text() : pattern.substr(0, slash + 1);
  Text last = slash == Text::npos ? pattern : pattern.substr(slash + 1);
  if (last.empty()) return kInvalidFindHandle;
  auto listing = std::make_unique<OpenListing>();
  listing->directory = ToUtf8(directory);
  listing->pattern = last;
  if (!HasWildcards(last)) {
    // One exact name needs no listing of the whole directory.
    if (!Describe(listing->directory + ToUtf8(last), last, data)) return kInvalidFindHandle;
  } else {
    listing->dir = opendir(listing->directory.empty() ? "." : listing->directory.c_str());
    // On failure the unique_ptr closes the directory; a handle is given out only after the first
    // entry is in data.
    if (!listing->dir || !listing->Next(data)) return kInvalidFindHandle;
  }
  std::lock_guard<std::mutex> lock(gListingsMutex);
  FindHandle handle = gNextListing++;
  gListings[handle] = std::move(listing);
  return handle;
}

bool FindNextEntry(FindHandle handle, FindData& data) {
  std::lock_guard<std::mutex> lock(gListingsMutex);
  auto it = gListings.find(handle);
  // An unknown or closed handle answers like a listing that has ended.
  if (it == gListings.end()) return false;
  return it->second->Next(data);
}

void FindCloseListing(FindHandle handle) {
  std::lock_guard<std::mutex> lock(gListingsMutex);
  gListings.erase(handle);
}

}  // namespace platform
