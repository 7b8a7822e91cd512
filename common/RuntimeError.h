#pragma once
// Run-time errors: every failure the program reports carries one of these numbers, and each
// number has its one description in StandardDescription.
#include <exception>
#include <string>

#include "common/Types.h"

namespace Err {
constexpr Long InvalidProcedureCall = 5;
constexpr Long Overflow = 6;
constexpr Long OutOfMemory = 7;
constexpr Long SubscriptOutOfRange = 9;
constexpr Long TypeMismatch = 13;
constexpr Long BadFileNameOrNumber = 52;
constexpr Long FileNotFound = 53;
constexpr Long BadFileMode = 54;
constexpr Long FileAlreadyOpen = 55;
constexpr Long DeviceIOError = 57;
constexpr Long FileAlreadyExists = 58;
constexpr Long DiskFull = 61;
constexpr Long InputPastEndOfFile = 62;
constexpr Long TooManyFiles = 67;
constexpr Long InternalError = 51;
constexpr Long PermissionDenied = 70;
constexpr Long PathFileAccessError = 75;
constexpr Long PathNotFound = 76;
constexpr Long ObjectNotSet = 91;
constexpr Long InvalidPropertyValue = 380;
constexpr Long InvalidPropertyArrayIndex = 381;
constexpr Long InvalidPicture = 481;
constexpr Long FileNameBufferTooSmall = 20476;
constexpr Long CancelError = 32755;
constexpr Long ElementNotFound = 35601;
constexpr Long KeyNotUnique = 35602;
}  // namespace Err

class RuntimeError : public std::exception {
 public:
  RuntimeError(Long number, Text description);
  // With the standard description of the number.
  explicit RuntimeError(Long number);

  Long Number() const { return number_; }
  const Text& Description() const { return description_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  Long number_;
  Text description_;
  std::string what_;
};

// The description that goes with an error number ("Overflow", "File not found", ...).
Text StandardDescription(Long number);

[[noreturn]] void Raise(Long number);
[[noreturn]] void Raise(Long number, const Text& description);
