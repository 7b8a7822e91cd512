#include "FileScan.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "Checked.h"
#include "LineSplitter.h"
#include "RuntimeError.h"
#include "SearchAhead.h"

namespace {

constexpr Integer kMaxTotal = INT16_MAX;

// Every line that holds an accepted occurrence, or one beyond the countable positions, with its
// count. A qualifying line too long to keep whose text is wanted comes in pieces as it is read:
// its beginning with the count it holds (Began), the rest (Piece), and its end (Ended), with the
// count of the whole line.
class LineCounts : public LinePieces {
 public:
  virtual void Counted(const Line& line, const LineCount& count) = 0;
  virtual void Began(const Line& line, const LineCount& count) = 0;
  virtual void Ended(const LineCount& count) = 0;
};

void CountLines(LineSplitter& lines, const Needle& needle, const ScanSettings& settings,
                LineCounts& out) {
  const MatchRules& rules = settings.rules;
  while (std::optional<Line> line = lines.Next()) {
    LineCount count = CountLine(line->bytes, line->first, needle, rules);
    if (line->open && settings.wantText && count.Qualifies(rules)) {
      // Its beginning holds every countable occurrence: the rest can only end the count.
      out.Began(*line, count);
      if (lines.PassRest(out)) count.beyondLimit = true;
      out.Ended(count);
      continue;
    }
    if (count.accepted > 0 || count.beyondLimit) out.Counted(*line, count);
  }
}

// The file total, as if the occurrences were added one by one: a line is reported when its
// count reaches MatchesPerLine before the total runs out.
class FileTally : public LineCounts {
 public:
  FileTally(Integer& total, bool& any, const ScanSettings& settings, QualifiedLines& sink)
      : total_(total), any_(any), settings_(settings), sink_(sink) {}

  void Counted(const Line& line, const LineCount& count) override {
    Add(count, Number(line.number), line.bytes);
  }
  void Add(const LineCount& count, Long number, std::string_view text) {
    if (Writes(count)) sink_.Qualified(number, text);
    Total(count);
  }
  void Began(const Line& line, const LineCount& count) override {
    Begin(count, Number(line.number), line.bytes);
  }
  void Begin(const LineCount& count, Long number, std::string_view bytes) {
    writing_ = Writes(count);
    if (writing_) sink_.Began(number, bytes);
  }
  void Piece(std::string_view bytes) override {
    if (writing_) sink_.More(bytes);
  }
  void Ended(const LineCount& count) override {
    if (writing_) sink_.Ended();
    writing_ = false;
    Total(count);
  }
  // Lines of the parts before the one being added.
  std::int64_t offset = 0;
  Long Number(Long inPart) const { return settings_.numbered ? CheckedLong(inPart + offset) : 0; }

 private:
  // The line qualifies before the total runs out.
  bool Writes(const LineCount& count) {
    const Integer room = static_cast<Integer>(kMaxTotal - total_);
    if (!count.Qualifies(settings_.rules) || settings_.rules.matchesPerLine > room) return false;
    any_ = true;
    return true;
  }
  void Total(const LineCount& count) {
    const Integer room = static_cast<Integer>(kMaxTotal - total_);
    if (count.accepted > room) {
      total_ = kMaxTotal;
      Raise(Err::Overflow);
    }
    total_ = static_cast<Integer>(total_ + count.accepted);
    if (count.beyondLimit) Raise(Err::Overflow);
  }

  Integer& total_;
  bool& any_;
  const ScanSettings& settings_;
  QualifiedLines& sink_;
  bool writing_ = false;  // the line in pieces goes to the sink
};

// One part of a file that is searched in parts: what its thread finds, handed to the run as it
// comes, in order. The thread waits while the run has not taken enough of it, so that memory
// stays flat whatever the results.
struct Part {
  std::uint64_t begin = 0, end = 0;
  struct Event {
    // A line, or the beginning, a further piece or the end of a line in pieces.
    enum class Kind { Line, Began, Piece, Ended } kind = Kind::Line;
    LineCount count;
    Long number = 0;
    std::string text;  // of a qualifying line, when its text is wanted
  };
  std::deque<Event> events;
  std::size_t bytes = 0;      // held in events
  std::int64_t lineEnds = 0;  // when lines are numbered
  std::optional<RuntimeError> error;
  bool finished = false;
};

// What one part may hold before its thread waits for the run.
constexpr std::size_t kPartHeld = 1 << 20;

struct StopRecording {};

// Where the part that begins near at begins: right after the first line end at or after
// at - 1 (with the LF of a CR LF), so that every line lies in one part.
std::uint64_t Boundary(const SystemFile& file, std::uint64_t at, std::uint64_t length) {
  if (at == 0) return 0;
  if (at >= length) return length;
  const std::size_t block = TheScanTuning().partWindow;
  std::unique_ptr<BlockSource> source = OpenPartSource(file, at - 1, length, block);
  if (!source) return length;
  std::uint64_t offset = at - 1;
  for (Bytes bytes = source->Advance(0, block); bytes.size > 0;
       bytes = source->Advance(bytes.size, block)) {
    const std::uint8_t* end = FindLineEnd(bytes.data, bytes.data + bytes.size);
    if (!end) {
      offset += bytes.size;
      continue;
    }
    std::uint64_t after = offset + static_cast<std::uint64_t>(end - bytes.data) + 1;
    if (*end == '\r' && after < length) {
      if (end + 1 < bytes.data + bytes.size) {
        if (end[1] == '\n') ++after;
      } else {
        Bytes next = source->Advance(bytes.size, 1);
        if (next.size > 0 && next.data[0] == '\n') ++after;
      }
    }
    return after;
  }
  return length;
}

class PartScan {
 public:
  PartScan(SystemFile& file, std::uint64_t length, unsigned count, const Needle& needle,
           const ScanSettings& settings)
      : file_(file), needle_(needle), settings_(settings), parts_(count) {
    for (unsigned k = 0; k < count; ++k) {
      parts_[k].begin = k ? parts_[k - 1].end : 0;
      parts_[k].end = k + 1 == count ? length : Boundary(file, length / count * (k + 1), length);
      if (parts_[k].end < parts_[k].begin) parts_[k].end = parts_[k].begin;
    }
    // Every part needs its thread: without all of them the file is searched in one pass.
    try {
      for (unsigned k = 0; k < count; ++k) workers_.emplace_back(&PartScan::Work, this, k);
    } catch (const std::system_error&) {
      Stop();
    }
  }
  bool Started() const { return workers_.size() == parts_.size(); }
  // A run that ends early stops the parts still being searched.
  ~PartScan() { Stop(); }
  PartScan(const PartScan&) = delete;
  PartScan& operator=(const PartScan&) = delete;

  // Adds the parts' lines in order, as one pass over the file would have added them.
  void Add(FileTally& tally) {
    for (Part& part : parts_) {
      for (;;) {
        Part::Event e;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          changed_.wait(lock, [&] { return !part.events.empty() || part.finished; });
          if (part.events.empty()) break;
          e = std::move(part.events.front());
          part.events.pop_front();
          part.bytes -= SizeOf(e);
        }
        changed_.notify_all();
        switch (e.kind) {
          case Part::Event::Kind::Line:
            tally.Add(e.count, tally.Number(e.number), e.text);
            break;
          case Part::Event::Kind::Began:
            tally.Begin(e.count, tally.Number(e.number), e.text);
            break;
          case Part::Event::Kind::Piece:
            tally.Piece(e.text);
            break;
          case Part::Event::Kind::Ended:
            tally.Ended(e.count);
            break;
        }
      }
      if (part.error) throw *part.error;
      tally.offset += part.lineEnds;
    }
  }

 private:
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

  static std::size_t SizeOf(const Part::Event& e) { return sizeof e + e.text.size(); }

  class Recorder : public LineCounts {
   public:
    Recorder(PartScan& scan, Part& part) : scan_(scan), part_(part) {}
    void Counted(const Line& line, const LineCount& count) override {
      Part::Event e{Part::Event::Kind::Line, count, line.number, {}};
      if (count.Qualifies(scan_.settings_.rules) && scan_.settings_.wantText)
        e.text.assign(line.bytes);
      Hand(std::move(e));
      Stop(count);
    }
    void Began(const Line& line, const LineCount& count) override {
      Hand({Part::Event::Kind::Began, count, line.number, std::string(line.bytes)});
    }
    void Piece(std::string_view bytes) override {
      Hand({Part::Event::Kind::Piece, {}, 0, std::string(bytes)});
    }
    void Ended(const LineCount& count) override {
      Hand({Part::Event::Kind::Ended, count, 0, {}});
      Stop(count);
    }

   private:
    void Hand(Part::Event e) {
      std::unique_lock<std::mutex> lock(scan_.mutex_);
      part_.bytes += SizeOf(e);
      part_.events.push_back(std::move(e));
      scan_.changed_.notify_all();
      scan_.changed_.wait(lock, [&] { return part_.bytes <= kPartHeld || scan_.stop_; });
      if (scan_.stop_) throw StopRecording{};
    }
    // Beyond this the file total runs out within what is handed over.
    void Stop(const LineCount& count) {
      accepted_ += count.accepted;
      if (accepted_ > kMaxTotal || count.beyondLimit) throw StopRecording{};
    }

    PartScan& scan_;
    Part& part_;
    std::int64_t accepted_ = 0;
  };

  void Work(unsigned k) {
    ThreadBuffer buffer;
    Part& part = parts_[k];
    std::optional<RuntimeError> error;
    std::int64_t lineEnds = 0;
    try {
      try {
        Recorder recorder(*this, part);
        std::unique_ptr<BlockSource> source =
            OpenPartSource(file_, part.begin, part.end, TheScanTuning().partWindow);
        if (!source) Raise(Err::DeviceIOError);
        LineSplitter lines(*source, needle_, settings_.numbered, INT32_MAX, false);
        CountLines(lines, needle_, settings_, recorder);
        if (settings_.numbered) lineEnds = lines.LineEnds();
      } catch (const std::bad_alloc&) {
        Raise(Err::OutOfMemory);
      }
    } catch (const StopRecording&) {
    } catch (const RuntimeError& e) {
      error = e;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      part.error = error;
      part.lineEnds = lineEnds;
      part.finished = true;
    }
    changed_.notify_all();
  }

  SystemFile& file_;
  const Needle& needle_;
  const ScanSettings& settings_;
  std::vector<Part> parts_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

ScanSettings ScanSettings::Of(clsBehavior& behavior) {
  ScanSettings s;
  s.rules = MatchRules{behavior.MatchWholeWordsOnly() != False, behavior.MatchesPerLine()};
  s.numbered = behavior.DisplayLineNumbers() != False;
  s.wantText = behavior.DisplayLineOfText() != False;
  return s;
}

void FileScan::Run(SystemFile& file, bool mayView, const Needle& needle,
                   const ScanSettings& settings, QualifiedLines& sink) {
  const ScanTuning& tuning = TheScanTuning();
  const std::uint64_t length = file.Length();
  FileTally tally(total_, anyQualified_, settings, sink);
  // A large file: parts of it at once on several threads, with the effects of one pass. A file
  // that may hold more lines than can be numbered is searched in one pass, which counts them.
  if (mayView && length >= tuning.mapFrom && tuning.mapWindow > 0 && length >= tuning.splitFrom &&
      length <= static_cast<std::uint64_t>(tuning.lineLimit) && needle.Possible() &&
      CanReadParts(file)) {
    const std::uint64_t least = std::max<std::uint64_t>(1, tuning.splitFrom / 4);
    const auto count =
        static_cast<unsigned>(std::min<std::uint64_t>(SearchThreads(), length / least));
    if (count >= 2) {
      PartScan parts(file, length, count, needle, settings);
      if (parts.Started()) {
        parts.Add(tally);
        return;
      }
    }
  }
  const std::unique_ptr<BlockSource> source = OpenBlockSource(file, mayView);
  // A file too short to hold more lines than can be numbered need not have them counted; one
  // that tells no length may hold any number.
  const bool mayPassLimit = length == 0 || length > static_cast<std::uint64_t>(tuning.lineLimit);
  LineSplitter lines(*source, needle, settings.numbered, tuning.lineLimit, mayPassLimit);
  CountLines(lines, needle, settings, tally);
}
