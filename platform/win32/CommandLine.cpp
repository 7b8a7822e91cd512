#include "platform/win32/CommandLine.h"

namespace platform {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// An argument in the runtime's quoting: inside quotes, backslashes are literal except before a
// quote, where each must be doubled and the quote itself escaped.
void AppendArgument(Text& out, const Text& arg) {
  if (!arg.empty() && arg.find_first_of(u" \t\n\v\"") == Text::npos) {
    out += arg;
    return;
  }
  out += u'"';
  std::size_t backslashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, u'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, u'\\');
  out += u'"';
}

}  // namespace

Text QuotedCommandLine(const Text& path, const std::vector<Text>& arguments) {
  // The program's name is read up to the next quote, backslashes and all; a name cannot hold a
  // quote, so quoting it whole always works.
  Text out = u"\"" + path + u"\"";
  for (const Text& arg : arguments) {
    out += u' ';
    AppendArgument(out, arg);
  }
  return out;
}

Text ArgumentsAfterProgramName(const Text& commandLine) {
  std::size_t i = 0;
  bool quoted = false;
  while (i < commandLine.size() && (quoted || !IsBlank(commandLine[i]))) {
    if (commandLine[i] == u'"') quoted = !quoted;
    ++i;
  }
  if (i < commandLine.size()) ++i;  // the blank that ends the name
  return commandLine.substr(i);
}

}  // namespace platform
