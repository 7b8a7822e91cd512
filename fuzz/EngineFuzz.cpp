// The search over any file bytes and any settings gives what the line rules as written give: the
// same total, the same results, the same messages, whether the file is read or viewed in place,
// in blocks of any size, with every set of instructions the processor has, searched in its turn
// or ahead on a worker thread, with lines short and longer than what is kept of a line.
#include <cstdint>

#include "common/TextSink.h"
#include "engine/BlockSource.h"
#include "engine/ByteSearch.h"
#include "engine/basTolva.h"
#include "engine/clsBehavior.h"
#include "fuzz/FuzzSupport.h"
#include "runtime/Files.h"
#include "tests/support/LineRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RecordingDesktop desktop;
  FuzzInput in(data, size);
  line_rules::Options o;
  const std::uint8_t flags = in.Byte();
  o.caseSensitive = flags & 1;
  o.wholeWords = flags & 2;
  o.numbers = flags & 4;
  o.text = !(flags & 8);
  o.names = static_cast<Integer>((flags >> 4) % 6);
  o.matchesPerLine = static_cast<Integer>(static_cast<int>(in.Pick(6)) - 1);
  // The search text in bytes of the code page; a CR or LF in it matches nothing.
  o.target = FromCodePage(in.Bytes(6));
  static const std::size_t blocks[] = {1, 2, 3, 7, 16, 64, 1000, 1 << 20};
  const std::size_t block = blocks[in.Pick(8)];
  const bool mapped = in.Pick(2);
  static const char* instructions[] = {"plain", "sse2", nullptr};
  const char* set = instructions[in.Pick(3)];
  const std::int64_t lineLimit = in.Pick(4) == 0 ? 1 + in.Pick(16) : INT32_MAX;
  // Two files are searched ahead on worker threads and replayed in their order; short enough
  // that their totals together stay countable.
  const bool askTwo = in.Pick(2);
  std::string bytes = in.Rest();
  // A quarter of the inputs are repeated beyond the longest line that is kept whole, so that a
  // qualifying line goes to the results in pieces (in blocks that keep the run quick).
  if (flags >> 4 >= 12 && block >= 64 && !bytes.empty()) {
    const std::string once = bytes;
    while (bytes.size() < 40000) bytes += once;
  }
  const bool twoFiles = askTwo && bytes.size() <= 16383;

  std::vector<Text> names;
  for (const char* leaf : {"searched.txt", "again.txt"}) {
    const std::filesystem::path file = FuzzDirectory() / leaf;
    WriteBytes(file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    names.push_back(FromUtf8(file.native()));
    if (!twoFiles) break;
  }

  clsBehavior behavior;
  behavior.OutputToForm(True);
  line_rules::Apply(o, behavior);
  for (const Text& name : names) behavior.FileAdd(name);
  ScanTuning& tuning = TheScanTuning();
  tuning = ScanTuning{};
  tuning.blockSize = block;
  tuning.lineLimit = static_cast<Long>(lineLimit);
  tuning.mapFrom = mapped ? 0 : UINT64_MAX;
  tuning.mapWindow = block * 3;
  tuning.threads = twoFiles ? 2 : 1;
  ForceByteSearchInstructions(set);

  desktop.messages.clear();
  StringSink box;
  const Integer got = Tolva(behavior, &box);
  line_rules::Outcome want;
  std::vector<std::string> expected;
  for (const Text& name : names) {
    const line_rules::Outcome one = line_rules::Reference(bytes, o, name, lineLimit);
    want.total = static_cast<Integer>(want.total + one.total);
    want.box += one.box;
    if (one.overflow) expected.push_back(ToUtf8(name) + ": Error 6, Overflow");
  }
  ForceByteSearchInstructions(nullptr);
  if (got != want.total)
    Finding("total " + std::to_string(got) + ", the rules give " + std::to_string(want.total));
  if (box.GetText() != want.box) Finding("the results differ from the rules'");
  if (desktop.Texts() != expected) Finding("the messages differ from the rules'");
  if (FileIsOpen(1)) Finding("the searched file stays open");
  return 0;
}
