#include "platform/Console.h"

#include <cstdio>
#include <string>

#include "common/Text.h"

namespace platform {

void SetBinaryOutput() {}

std::string_view StandardLineEnd() { return "\n"; }

bool IsConsole(StandardStream) { return false; }

void WriteConsoleText(StandardStream stream, const Text& text) { WriteStandardText(stream, text); }

void WriteStandardText(StandardStream stream, const Text& text) {
  const std::string bytes = ToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stream == StandardStream::Output ? stdout : stderr);
}

Text ProgramArgument(char** argv, int i) { return FromUtf8(argv[i]); }

}  // namespace platform
