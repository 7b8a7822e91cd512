#include "platform/FileSystem.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace platform {

NameStatus StatusOf(const Text& name) {
  std::error_code ec;
  const fs::file_status status = fs::status(NativePath(name), ec);
  NameStatus out;
  out.exists = fs::exists(status);
  out.missing = !out.exists && (ec == std::errc::no_such_file_or_directory || !ec);
  out.kind = fs::is_regular_file(status) ? FileKind::Regular
             : fs::is_directory(status)  ? FileKind::Directory
                                         : FileKind::Other;
  out.permissions = static_cast<std::uint32_t>(status.permissions() & fs::perms::mask);
  return out;
}

bool NameTaken(const Text& name) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(NativePath(name), ec));
}

bool IsSymbolicLink(const Text& name) {
  std::error_code ec;
  return fs::is_symlink(NativePath(name), ec);
}

bool ResolveLinks(const Text& name, Text& resolved) {
  std::error_code ec;
  const fs::path path = fs::weakly_canonical(NativePath(name), ec);
  if (ec) return false;
  resolved = PathText(path);
  return true;
}

bool SameFile(const Text& a, const Text& b) {
  std::error_code ec;
  return fs::equivalent(NativePath(a), NativePath(b), ec) && !ec;
}

bool HasFileName(const Text& name) { return !NativePath(name).filename().empty(); }

Text JoinPath(const Text& directory, const Text& name) {
  return PathText(NativePath(directory) / NativePath(name));
}

bool SetPermissions(const Text& name, std::uint32_t permissions) {
  std::error_code ec;
  fs::permissions(NativePath(name), static_cast<fs::perms>(permissions) & fs::perms::mask, ec);
  return !ec;
}

bool RenameFile(const Text& from, const Text& to) {
  std::error_code ec;
  fs::rename(NativePath(from), NativePath(to), ec);
  return !ec;
}

bool MakeDirectories(const Text& name) {
  std::error_code ec;
  fs::create_directories(NativePath(name), ec);
  return !ec;
}

bool MakeSymbolicLink(const Text& target, const Text& link, bool& taken) {
  std::error_code ec;
  fs::create_symlink(NativePath(target), NativePath(link), ec);
  taken = ec == std::errc::file_exists;
  return !ec;
}

void DiscardFile(const Text& name) {
  std::error_code ec;
  fs::remove(NativePath(name), ec);
}

std::string ReadWholeFile(const Text& name) {
  File file(name, OpenMode::Input);
  std::string bytes(static_cast<std::size_t>(file.Length()), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t got = file.Read(bytes.data() + done, bytes.size() - done);
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

namespace {

// A new file beside the target, made by this call alone; what CreateNew raises when the
// directory takes no new file. Temporaries that an earlier replacement of the same file left
// when it was killed go first.
File CreateBeside(const Text& target, Text& name) {
  static std::mt19937 random(std::random_device{}());
  // The last part is shortened, so that a long name still leaves room for the suffix.
  const std::size_t leaf = target.find_last_of(u"/" + Text(1, PathSeparator())) + 1;
  const Text stem = target.substr(0, leaf) + target.substr(leaf, 64);
  RemoveAbandonedFiles(target.substr(0, leaf), target.substr(leaf, 64) + u".", u".tmp");
  for (int attempt = 0;; ++attempt) {
    name = stem + u"." + DecimalText(random() % 100000000) + u".tmp";
    try {
      return File::CreateNew(name);
    } catch (const RuntimeError& e) {
      if (e.Number() != Err::FileAlreadyExists || attempt >= 100) throw;
    }
  }
}

}  // namespace

void ReplaceFile(const Text& target, std::string_view bytes, const std::function<void()>& inPlace) {
  const NameStatus old = StatusOf(target);
  Text temporary;
  File file;
  try {
    file = CreateBeside(target, temporary);
  } catch (const RuntimeError&) {
    if (!inPlace) throw;
    inPlace();
    return;
  }
  try {
    if (old.kind == FileKind::Regular && !SetPermissions(temporary, old.permissions))
      Raise(Err::PathFileAccessError);
    file.Write(bytes);
    file.Close();
    if (!RenameFile(temporary, target)) Raise(Err::PathFileAccessError);
  } catch (const RuntimeError&) {
    file = File();
    DiscardFile(temporary);
    throw;
  }
}

}  // namespace platform
