#pragma once
// Makes UTF-8 the code page for one test (as a UTF-8 locale does at start-up) and puts the
// previous one back afterwards.
#include "common/Text.h"

class ScopedUtf8CodePage {
 public:
  explicit ScopedUtf8CodePage(bool utf8 = true) : old_(CodePageIsUtf8()) { SetUtf8CodePage(utf8); }
  ~ScopedUtf8CodePage() { SetUtf8CodePage(old_); }
  ScopedUtf8CodePage(const ScopedUtf8CodePage&) = delete;
  ScopedUtf8CodePage& operator=(const ScopedUtf8CodePage&) = delete;

 private:
  bool old_;
};
