/*
 * Builds the exception that carries an error number and its text, and throws it. Raise with a
 * number alone takes the text from StandardDescription, while the form with a description keeps
 * the caller's. Both end in the two-argument constructor, which also prepares the UTF-8 line for
 * what().
 */
#include "common/RuntimeError.h"

#include "common/Text.h"

RuntimeError::RuntimeError(Long number, Text description)
    : number_(number), description_(std::move(description)) {
  // Reads the member, since the parameter has been moved from. Error 53 gives "Error 53, File not
  // found". The line is stored because what() hands out a pointer into it, which stays valid as
  // long as the exception does.
  what_ = "Error " + std::to_string(number_) + ", " + ToUtf8(description_);
}

RuntimeError::RuntimeError(Long number) : RuntimeError(number, StandardDescription(number)) {}

// A new Err constant needs a case here, or it gets the general text at the end. Two constants of
// equal value would not compile as cases of one switch.
Text StandardDescription(Long number) {
  switch (number) {
    case Err::InvalidProcedureCall:
      return u"Invalid procedure call or argument";
    case Err::Overflow:
      return u"Overflow";
    case Err::OutOfMemory:
      return u"Out of memory";
    case Err::SubscriptOutOfRange:
      return u"Subscript out of range";
    case Err::TypeMismatch:
      return u"Type mismatch";
    case Err::BadFileNameOrNumber:
      return u"Bad file name or number";
    case Err::FileNotFound:
      return u"File not found";
    case Err::BadFileMode:
      return u"Bad file mode";
    case Err::FileAlreadyOpen:
      return u"File already open";
    case Err::DeviceIOError:
      return u"Device I/O error";
    case Err::FileAlreadyExists:
      return u"File already exists";
    case Err::DiskFull:
      return u"Disk full";
    case Err::InputPastEndOfFile:
      return u"Input past end of file";
    case Err::TooManyFiles:
      return u"Too many files";
    case Err::InternalError:
      return u"Internal error";
    case Err::PermissionDenied:
      return u"Permission denied";
    case Err::PathFileAccessError:
      return u"Path/File access error";
    case Err::PathNotFound:
      return u"Path not found";
    case Err::ObjectNotSet:
      return u"Object variable or With block variable not set";
    case Err::InvalidPropertyValue:
      return u"Invalid property value";
    case Err::InvalidPropertyArrayIndex:
      return u"Invalid property array index";
    case Err::InvalidPicture:
      return u"Invalid picture";
    case Err::FileNameBufferTooSmall:
      return u"The FileName buffer is too small to store the selected file name(s)";
    case Err::CancelError:
      return u"Cancel was selected.";
    case Err::ElementNotFound:
      return u"Element not found";
    case Err::KeyNotUnique:
      return u"Key is not unique in collection";
    // Numbers outside the list are allowed and share this text, so the lookup itself has no
    // failure case.
    default:
      return u"Application-defined or object-defined error";
  }
}

void Raise(Long number) { throw RuntimeError(number); }
void Raise(Long number, const Text& description) { throw RuntimeError(number, description); }
