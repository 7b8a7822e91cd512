#include "MappedFile.h"

namespace platform {

// Windows files are read, never mapped: a mapped file on a network share that goes away would
// end the program at the next read.
MappedFile::~MappedFile() = default;
bool MappedFile::Open(const Text&) { return false; }
const std::uint8_t* MappedFile::View(std::uint64_t, std::size_t) { return nullptr; }
bool MappedFile::Cut() const { return false; }

}  // namespace platform
