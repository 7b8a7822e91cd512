/*
 * Rethrows the exception in flight to sort it by type, so it works only while a catch block is
 * handling one.
 */
#include "runtime/TrappedError.h"

#include <new>

#include "common/Text.h"
#include "runtime/Desktop.h"

RuntimeError TrappedError() {
  try {
    throw;
  } catch (const RuntimeError& e) {
    return e;
  } catch (const ProgramEnded&) {
    // Must precede the std::exception handler, which would turn it into an error.
    throw;
  } catch (const std::bad_alloc&) {
    return RuntimeError(Err::OutOfMemory);
  } catch (const std::exception& e) {
    return RuntimeError(Err::InternalError,
                        StandardDescription(Err::InternalError) + u": " + FromUtf8(e.what()));
  } catch (...) {
    return RuntimeError(Err::InternalError);
  }
}
