#pragma once
// A fresh directory for one test's fixtures, removed afterwards.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/Text.h"

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("tolva-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  // The full name of a file in the directory, as the program's text.
  Text Name(const std::string& leaf) const { return FromUtf8((path_ / leaf).string()); }
  std::string Str(const std::string& leaf) const { return (path_ / leaf).string(); }
  // Writes bytes exactly as given.
  Text Write(const std::string& leaf, const std::string& bytes) const {
    std::ofstream(path_ / leaf, std::ios::binary) << bytes;
    return Name(leaf);
  }
  std::string Read(const std::string& leaf) const { return ReadFile(path_ / leaf); }
  static std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};
