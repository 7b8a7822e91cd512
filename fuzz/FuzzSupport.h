#pragma once
// What the fuzz targets share: a directory of their own for the files they write, a desktop that
// records instead of showing, and the way a target reports a finding (an abort, which the fuzzer
// and the replay both catch).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "common/Text.h"
#include "tests/support/RecordingDesktop.h"

// A fresh directory below the temporary one, made at the first use and kept for the process.
inline const std::filesystem::path& FuzzDirectory() {
  static const std::filesystem::path dir = [] {
    std::random_device rd;
    std::filesystem::path p = std::filesystem::temp_directory_path() /
                              ("tolva-fuzz-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return dir;
}

inline void WriteBytes(const std::filesystem::path& file, const std::uint8_t* data,
                       std::size_t size) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

[[noreturn]] inline void Finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::abort();
}

// Reads the input as a stream of small values.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A number of [0, n).
  unsigned Pick(unsigned n) { return n ? Byte() % n : 0; }
  // Up to maxLength code units, two bytes each: any code unit, a lone surrogate included.
  Text Units(unsigned maxLength) {
    Text t;
    for (unsigned n = Pick(maxLength + 1); n > 0 && at_ < size_; --n) {
      const unsigned lo = Byte();
      t += static_cast<char16_t>(lo | (Byte() << 8));
    }
    return t;
  }
  // Up to maxLength bytes.
  std::string Bytes(unsigned maxLength) {
    std::string s;
    for (unsigned n = Pick(maxLength + 1); n > 0 && at_ < size_; --n)
      s += static_cast<char>(Byte());
    return s;
  }
  // What is left.
  std::string Rest() {
    std::string s(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
    at_ = size_;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};
