// The Windows command line's splitter on any argument text: it never fails, and pieces written
// back the way the shell writes them (quoted where they hold a blank, or wherever the input
// asks) split back into exactly those pieces.
#include <cstdint>
#include <string>
#include <vector>

#include "entry/basMain.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Any text at all, as the system may hand it over.
  const Text text = FromUtf8(bytes);
  const std::vector<Text> split = SplitArguments(text);
  std::size_t blanks = 0;
  for (char16_t c : text) blanks += c == u' ';
  if (split.size() > blanks + 1) Finding("more pieces than blanks allow");
  if (text.empty() != split.empty()) Finding("pieces of no text, or none of some");

  // The same bytes as pieces (NUL-separated, quotes left out); a leading '\x01' asks for the
  // piece to be quoted even where it need not be.
  std::vector<Text> pieces;
  std::vector<bool> quoted;
  for (std::size_t start = 0; start <= bytes.size();) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    std::string piece = bytes.substr(start, end - start);
    const bool askQuote = !piece.empty() && piece[0] == '\x01';
    std::string kept;
    for (char c : piece)
      if (c != '"') kept += c;
    pieces.push_back(FromUtf8(kept));
    quoted.push_back(askQuote);
    start = end + 1;
  }
  Text line;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) line += u' ';
    const bool quote = quoted[i] || pieces[i].find(u' ') != Text::npos ||
                       (pieces.size() == 1 && pieces[i].empty());
    line += quote ? u"\"" + pieces[i] + u"\"" : pieces[i];
  }
  if (SplitArguments(line) != pieces) Finding("pieces did not split back: " + ToUtf8(line));
  return 0;
}
