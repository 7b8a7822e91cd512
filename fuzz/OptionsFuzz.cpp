// The options loader takes any bytes, and what it loaded comes back unchanged from a save and a
// second load: the same settings, the same list, the same bytes when saved again.
#include <cstdint>
#include <tuple>

#include "engine/clsBehavior.h"
#include "fuzz/FuzzSupport.h"
#include "options/basLoadOptions.h"
#include "options/basSaveOptions.h"
#include "runtime/Files.h"
#include "runtime/basGlobal.h"

namespace {

// make_tuple copies the thirteen settings and the file list, so two objects compare with a single
// !=; a setting missing here would escape the round-trip check.
auto Settings(const clsBehavior& b) {
  return std::make_tuple(b.CaseSensitive(), b.DisplayFileNames(), b.DisplayLineNumbers(),
                         b.DisplayLineOfText(), b.FileToSearch(), b.MatchesPerLine(),
                         b.MatchWholeWordsOnly(), b.OpenResultsFile(), b.OutputFile(),
                         b.OutputToFile(), b.OutputToForm(), b.Target(), b.AppendToOutputFile(),
                         b.Files());
}

std::string Read(const std::filesystem::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) Finding("no file " + file.string());
  std::string out;
  char buffer[4096];
  // A short read is still appended; only a count of 0, at the end or on an error, stops the loop.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
  std::fclose(f);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RecordingDesktop desktop;
  gVersion = ProgramVersion();
  const std::filesystem::path input = FuzzDirectory() / "input.tlv";
  const std::filesystem::path saved = FuzzDirectory() / "saved.tlv";
  const std::filesystem::path again = FuzzDirectory() / "again.tlv";
  WriteBytes(input, data, size);

  // The desktop is static and outlives each input, so messages from earlier runs must go before
  // any are counted.
  desktop.messages.clear();
  clsBehavior loaded;
  LoadOptions(FromUtf8(input.native()), loaded);
  // One error is normal for malformed bytes: the input "abc" has no CR, so reading the title line
  // raises and is reported once. Whatever was loaded before an error still goes through the round
  // trip below.
  if (desktop.messages.size() > 1) Finding("a load reported more than one error");
  if (FileIsOpen(1)) Finding("the options file stays open after a load");

  desktop.messages.clear();
  SaveOptions(FromUtf8(saved.native()), loaded);
  clsBehavior back;
  LoadOptions(FromUtf8(saved.native()), back);
  // Nothing may be reported here, since the file being loaded was written by SaveOptions itself.
  if (!desktop.messages.empty())
    Finding("the round trip reported " + ToUtf8(desktop.messages[0].prompt));
  if (Settings(back) != Settings(loaded)) Finding("a saved and loaded object differs");
  SaveOptions(FromUtf8(again.native()), back);
  if (Read(saved) != Read(again)) Finding("saving the loaded object again gives other bytes");
  return 0;
}
