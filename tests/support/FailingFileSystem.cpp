// A file system in user space with one file, failing.txt, for the tests of read errors: its
// first half reads as lines of 12 bytes ("dog 0000001\n", every thousandth "cat 0001000\n"), its
// second half fails with EIO, as a disk with bad sectors would. Usage: tolva_failing_fs MOUNTPOINT
// [-f] (the options of libfuse).
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

enum { kSize = 32 << 20, kFailsFrom = 16 << 20, kLine = 12 };

static int Attributes(const char* path, struct stat* st, struct fuse_file_info* fi) {
  (void)fi;
  memset(st, 0, sizeof *st);
  if (strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  if (strcmp(path, "/failing.txt") != 0) return -ENOENT;
  st->st_mode = S_IFREG | 0444;
  st->st_nlink = 1;
  st->st_size = kSize;
  return 0;
}

static int List(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
  (void)offset, (void)fi, (void)flags;
  if (strcmp(path, "/") != 0) return -ENOENT;
  fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "failing.txt", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  return 0;
}

static int Open(const char* path, struct fuse_file_info* fi) {
  if (strcmp(path, "/failing.txt") != 0) return -ENOENT;
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EACCES;
  fi->keep_cache = 0;
  return 0;
}

static int Read(const char* path, char* buffer, size_t size, off_t offset,
                struct fuse_file_info* fi) {
  (void)path, (void)fi;
  if (offset >= kSize) return 0;
  if (offset + (off_t)size > kSize) size = (size_t)(kSize - offset);
  // A read that reaches the bad half gets the good bytes before it, as from a disk; one that
  // begins there fails.
  if (offset >= kFailsFrom) return -EIO;
  if (offset + (off_t)size > kFailsFrom) size = (size_t)(kFailsFrom - offset);
  for (size_t i = 0; i < size; ++i) {
    const off_t at = offset + (off_t)i;
    const long line = (long)(at / kLine);
    char text[32];
    snprintf(text, sizeof text, "%s %07ld\n", line % 1000 == 0 ? "cat" : "dog", line % 10000000);
    buffer[i] = text[at % kLine];
  }
  return (int)size;
}

static fuse_operations Operations() {
  fuse_operations operations{};
  operations.getattr = Attributes;
  operations.open = Open;
  operations.read = Read;
  operations.readdir = List;
  return operations;
}

int main(int argc, char* argv[]) {
  const fuse_operations operations = Operations();
  return fuse_main(argc, argv, &operations, nullptr);
}
