#include "engine/FileScan.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "common/Checked.h"
#include "common/RuntimeError.h"
#include "engine/LineSplitter.h"
#include "engine/OrderedReplay.h"
#include "platform/File.h"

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
    Hand();
    if (Writes(count)) sink_.Qualified(number, text);
    Total(count);
  }
  // A qualifying line whose result line is made, CR LF included: gathered with the made lines
  // just before it in the same bytes, and handed over with them.
  void AddMade(const LineCount& count, std::string_view resultLine) {
    if (Writes(count)) {
      if (made_.data() + made_.size() != resultLine.data()) Hand();
      made_ = std::string_view(made_.empty() ? resultLine.data() : made_.data(),
                               made_.size() + resultLine.size());
    }
    try {
      Total(count);
    } catch (...) {
      Hand();
      throw;
    }
  }
  // Hands over the made lines gathered: before anything else reaches the sink, and before the
  // bytes they lie in go.
  void Hand() {
    if (made_.empty()) return;
    const std::string_view lines = made_;
    made_ = {};
    sink_.Made(lines);
  }
  void Began(const Line& line, const LineCount& count) override {
    Begin(count, Number(line.number), line.bytes);
  }
  void Begin(const LineCount& count, Long number, std::string_view bytes) {
    Hand();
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
  Long Number(std::int64_t inPart) const {
    return settings_.numbered ? CheckedLong(inPart + offset) : 0;
  }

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
  bool writing_ = false;   // the line in pieces goes to the sink
  std::string_view made_;  // made lines gathered, not yet handed over
};

// One part of a file that is searched in parts: what its thread finds, handed to the run in
// batches, in order.
struct PartSpan {
  std::uint64_t begin = 0, end = 0;
};

struct PartBatch {
  struct Event {
    // A line, or the beginning, a further piece or the end of a line in pieces.
    enum class Kind { Line, Began, Piece, Ended } kind;
    LineCount count;
    std::int64_t number;  // in the part, counted from 1, when the run needs it
    std::size_t end;      // where the event's bytes end in text
    bool made = false;    // a line whose bytes are its result line, CR LF included
  };
  std::vector<Event> events;
  std::string text;  // the bytes of the events, one after another (a made line's with its CR LF)
  // In the last batch of a part: the line ends the part held (when counted) and what ended
  // its search early.
  std::int64_t lineEnds = 0;
  std::optional<RuntimeError> error;

  std::size_t Size() const { return sizeof *this + events.size() * sizeof(Event) + text.size(); }
};

// What one batch gathers before it is handed over (less where the parts may hold less).
constexpr std::size_t kPartBatch = 256 << 10;

struct StopRecording {};

// Where the part that begins near at begins: right after the first line end at or after
// at - 1 (with the LF of a CR LF), so that every line lies in one part.
std::uint64_t Utf16Boundary(const SystemFile& file, std::uint64_t at, std::uint64_t length,
                            bool bigEndian, std::size_t window);

// Read in stretches of window bytes.
std::uint64_t Boundary(const SystemFile& file, std::uint64_t at, std::uint64_t length,
                       TextForm form, std::size_t window) {
  if (IsUtf16(form)) return Utf16Boundary(file, at, length, form == TextForm::Utf16BE, window);
  if (at == 0) return 0;
  if (at >= length) return length;
  const std::size_t block = window;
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

// The same in UTF-16, whose units begin at even offsets (after the mark): right after the first
// CR or LF unit at or after at - 2, with the LF unit of a CR LF.
std::uint64_t Utf16Boundary(const SystemFile& file, std::uint64_t at, std::uint64_t length,
                            bool bigEndian, std::size_t window) {
  at &= ~std::uint64_t{1};
  if (at <= 2) return 2;
  if (at >= length) return length;
  const std::size_t block = window & ~std::size_t{1};
  std::unique_ptr<BlockSource> source =
      OpenPartSource(file, at - 2, length, std::max<std::size_t>(block, 2));
  if (!source) return length;
  const int low = bigEndian ? 1 : 0;
  std::uint64_t offset = at - 2;
  bool afterCR = false;
  // An odd byte at the end of a stretch waits for its unit's other half.
  for (Bytes bytes = source->Advance(0, block); bytes.size >= 2;
       bytes = source->Advance(bytes.size & ~std::size_t{1}, block)) {
    for (std::size_t i = 0; i + 2 <= bytes.size; i += 2, offset += 2) {
      const bool zero = bytes.data[i + 1 - low] == 0;
      const std::uint8_t b = bytes.data[i + low];
      if (afterCR) return offset + (zero && b == '\n' ? 2 : 0);
      if (zero && b == '\n') return offset + 2;
      if (zero && b == '\r') afterCR = true;
    }
  }
  return length;
}

class PartScan {
 public:
  // counted: the parts count their lines, because they are numbered or because the file may
  // hold more lines than can be numbered.
  PartScan(SystemFile& file, FormStart form, std::uint64_t length, unsigned count,
           const Needle& needle, const ScanSettings& settings, bool counted)
      : file_(file),
        handle_(dynamic_cast<const platform::File*>(&file)),
        form_(form.form),
        needle_(needle),
        settings_(settings),
        counted_(counted),
        parts_(count),
        replay_(count, settings.tuning.partsHeld) {
    for (unsigned k = 0; k < count; ++k) {
      parts_[k].begin = k ? parts_[k - 1].end : form.markLength;
      // Where the bytes cannot be read, the part goes on to the end: its thread meets the read
      // error in its place, after the lines before it.
      try {
        parts_[k].end = k + 1 == count ? length
                                       : Boundary(file, length / count * (k + 1), length, form_,
                                                  settings_.tuning.partWindow);
      } catch (const RuntimeError&) {
        parts_[k].end = length;
      }
      if (parts_[k].end < parts_[k].begin) parts_[k].end = parts_[k].begin;
    }
    // A last line without a line end is a line too.
    if (counted_ && length > 0) {
      // In UTF-16 the last unit's low byte, when its high byte is 0.
      std::uint8_t last[2] = {0, 0};
      const bool utf16 = IsUtf16(form_);
      const std::size_t n = utf16 ? 2 : 1;
      if (const auto* handle = dynamic_cast<const platform::File*>(&file)) {
        std::size_t got = 0;
        try {
          got = length >= n ? handle->ReadAt(length - n, last, n) : 0;
        } catch (const RuntimeError&) {
          // The last part meets the read error itself.
        }
        if (got == n) {
          const bool big = form_ == TextForm::Utf16BE;
          const std::uint8_t b = utf16 ? last[big ? 1 : 0] : last[0];
          const bool zero = !utf16 || last[big ? 0 : 1] == 0;
          openEnd_ = !(zero && (b == '\r' || b == '\n'));
        }
      }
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

  // Adds the parts' lines in order, as one pass over the file would have added them: the same
  // lines, the same total, and the overflow error (6) at the same line when the file holds more
  // lines than can be numbered.
  void Add(FileTally& tally, std::int64_t limit) {
    for (std::size_t k = 0; k < parts_.size(); ++k) {
      std::optional<RuntimeError> error;
      std::int64_t lineEnds = 0;
      while (std::optional<PartBatch> batch = replay_.Take(k)) {
        try {
          Add(*batch, tally, limit);
        } catch (...) {
          tally.Hand();  // the lines before the error are written
          throw;
        }
        tally.Hand();
        lineEnds = batch->lineEnds;
        error = std::move(batch->error);
      }
      if (error) throw *error;
      tally.offset += lineEnds;
      if (counted_ && tally.offset + (k + 1 == parts_.size() && openEnd_ ? 1 : 0) > limit)
        Raise(Err::Overflow);
    }
  }

 private:
  void Add(const PartBatch& batch, FileTally& tally, std::int64_t limit) {
    std::size_t from = 0;
    for (const PartBatch::Event& e : batch.events) {
      const std::string_view bytes = std::string_view(batch.text).substr(from, e.end - from);
      from = e.end;
      switch (e.kind) {
        case PartBatch::Event::Kind::Line:
        case PartBatch::Event::Kind::Began:
          if (counted_ && tally.offset + e.number > limit) Raise(Err::Overflow);
          if (e.made)
            tally.AddMade(e.count, bytes);
          else if (e.kind == PartBatch::Event::Kind::Line)
            tally.Add(e.count, tally.Number(e.number), bytes);
          else
            tally.Begin(e.count, tally.Number(e.number), bytes);
          break;
        case PartBatch::Event::Kind::Piece:
          tally.Piece(bytes);
          break;
        case PartBatch::Event::Kind::Ended:
          tally.Ended(e.count);
          break;
      }
    }
  }

  void Stop() {
    replay_.Stop();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

  // Where the bytes handed to the line splitter stand in the file. A part's bytes are the file's
  // own (but UTF-16, which is handed out as UTF-8).
  class PlacedSource : public BlockSource {
   public:
    PlacedSource(BlockSource& bytes, std::uint64_t begin) : bytes_(bytes), at_(begin) {}
    Bytes Advance(std::size_t keep, std::size_t more) override {
      at_ += std::min(keep, current_.size);
      current_ = bytes_.Advance(keep, more);
      return current_;
    }
    std::size_t Block() const override { return bytes_.Block(); }
    // The place of bytes of the stretch handed out last.
    std::uint64_t Place(std::string_view bytes) const {
      if (bytes.empty()) return at_;
      return at_ + static_cast<std::uint64_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()) -
                                              current_.data);
    }

   private:
    BlockSource& bytes_;
    std::uint64_t at_;
    Bytes current_;
  };

  // What a part finds, gathered in batches for the run. While the run cannot take more, the part
  // searches on and notes only where its lines are; it reads them again once there is room, or
  // at its end, so that every part is searched at once whatever the results hold.
  class Recorder : public LineCounts {
   public:
    Recorder(PartScan& scan, std::size_t k) : scan_(scan), k_(k) {}
    // The place of the bytes searched, when lines may be noted by their place; nothing when not.
    void NoteFrom(const PlacedSource* placed) { placed_ = placed; }

    void Counted(const Line& line, const LineCount& count) override {
      const ScanSettings& settings = scan_.settings_;
      const bool text = count.Qualifies(settings.rules) && settings.wantText;
      // Without numbers a result line is its text: made here, on the part's thread, the run
      // writes it with its neighbours as they stand.
      const bool made = text && !settings.numbered && !line.bytes.empty();
      const std::string_view bytes = text ? line.bytes : "";
      if (noting_)
        Note({Kind::Line, made, count, line.number, placed_->Place(bytes), bytes.size()});
      else if (made)
        AddMade(count, line.number, line.bytes);
      else
        Record(Kind::Line, count, line.number, bytes);
      HandWhenFull(true);
      Stop(count);
    }
    void Began(const Line& line, const LineCount& count) override {
      if (noting_)
        Note({Kind::Began, false, count, line.number, placed_->Place(line.bytes),
              line.bytes.size()});
      else
        Record(Kind::Began, count, line.number, line.bytes);
      HandWhenFull(false);
    }
    void Piece(std::string_view bytes) override {
      if (!noting_) {
        Record(Kind::Piece, {}, 0, bytes);
        HandWhenFull(false);
      } else if (!notes_.empty() && notes_.back().kind != Kind::Line &&
                 notes_.back().kind != Kind::Ended) {
        notes_.back().rest += bytes.size();  // the line's bytes follow one another
      } else {
        Note({Kind::Piece, false, {}, 0, placed_->Place(bytes), bytes.size()});
      }
    }
    void Ended(const LineCount& count) override {
      if (noting_)
        Note({Kind::Ended, false, count, 0, 0, 0});
      else
        Record(Kind::Ended, count, 0, {});
      HandWhenFull(true);
      Stop(count);
    }

    // Hands over the rest, what was noted included, as the last batch of the part: with the line
    // ends it held (when counted) and what ended its search early.
    void Finish(std::int64_t lineEnds, std::optional<RuntimeError> error) {
      placed_ = nullptr;
      try {
        CatchUp(true);
      } catch (const RuntimeError& e) {
        error = e;  // the noted lines from the failure on are lost, as in one pass
      }
      batch_.lineEnds = lineEnds;
      batch_.error = std::move(error);
      Hand(true);
    }

   private:
    using Kind = PartBatch::Event::Kind;
    // A line, or part of one, found while the run could take no more: where its bytes are.
    struct Noted {
      Kind kind;
      bool made;
      LineCount count;
      std::int64_t number;
      std::uint64_t place;
      std::size_t length;
      std::uint64_t rest = 0;  // of a line in pieces: its bytes after these
    };
    // The notes a part keeps at most; with more it waits for the run as it would without them.
    static constexpr std::size_t kMostNotes = 4096;

    // Beyond this the file total runs out within what is handed over.
    void Stop(const LineCount& count) {
      accepted_ += count.accepted;
      if (accepted_ > kMaxTotal || count.beyondLimit) throw StopRecording{};
    }
    void Record(Kind kind, const LineCount& count, std::int64_t number, std::string_view bytes) {
      batch_.text.append(bytes);
      batch_.events.push_back({kind, count, number, batch_.text.size()});
    }
    void AddMade(const LineCount& count, std::int64_t number, std::string_view bytes) {
      batch_.text.append(bytes);
      batch_.text.append("\r\n");
      batch_.events.push_back({Kind::Line, count, number, batch_.text.size(), true});
    }
    void Note(const Noted& note) { notes_.push_back(note); }
    bool Full() const {
      return batch_.text.size() + batch_.events.size() * sizeof(PartBatch::Event) >=
             scan_.batchBytes_;
    }
    // A full batch goes to the run; where the run has no room for more, the part hands it over
    // without waiting and notes its lines from then on, as long as it may. atLineEnd: between
    // lines, where what was noted may be handed over.
    void HandWhenFull(bool atLineEnd) {
      if (noting_) {
        if (atLineEnd) CatchUp(notes_.size() >= kMostNotes);
        return;
      }
      if (!Full()) return;
      if (placed_ && !scan_.replay_.Room(k_, batch_.Size())) {
        Hand(false, false);
        noting_ = true;
      } else {
        Hand(false);
      }
    }
    // Reads what was noted again, in order, into batches for the run: as long as the run has
    // room for another batch, or all of it, waiting for room.
    void CatchUp(bool wait) {
      std::size_t done = 0;
      try {
        while (done < notes_.size()) {
          if (!wait && batch_.events.empty() && !scan_.replay_.Room(k_, scan_.batchBytes_)) break;
          Add(notes_[done++]);
          if (Full()) Hand(false);
        }
      } catch (...) {
        notes_.clear();
        noting_ = false;
        throw;
      }
      notes_.erase(notes_.begin(), notes_.begin() + static_cast<std::ptrdiff_t>(done));
      noting_ = !notes_.empty();
    }
    void Add(const Noted& note) {
      switch (note.kind) {
        case Kind::Line:
          ReadAgain(note.place, note.length);
          if (note.made) batch_.text.append("\r\n");
          batch_.events.push_back(
              {Kind::Line, note.count, note.number, batch_.text.size(), note.made});
          break;
        case Kind::Began:
          ReadAgain(note.place, note.length);
          batch_.events.push_back({Kind::Began, note.count, note.number, batch_.text.size()});
          AddPieces(note.place + note.length, note.rest);
          break;
        case Kind::Piece:
          AddPieces(note.place, note.length + note.rest);
          break;
        case Kind::Ended:
          Record(Kind::Ended, note.count, 0, {});
          break;
      }
    }
    // The bytes [place, place + length) of a line in pieces, a batch at a time.
    void AddPieces(std::uint64_t place, std::uint64_t length) {
      for (std::uint64_t at = 0; at < length;) {
        if (Full()) Hand(false);
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(length - at, kPartBatch));
        ReadAgain(place + at, n);
        batch_.events.push_back({Kind::Piece, {}, 0, batch_.text.size()});
        at += n;
      }
    }
    // Appends the bytes [place, place + length) of the file to the text, read again: 57 when
    // they cannot be had any more.
    void ReadAgain(std::uint64_t place, std::size_t length) {
      std::string& text = batch_.text;
      const std::size_t at = text.size();
      text.resize(at + length);
      for (std::size_t got = 0; got < length;) {
        std::size_t n = 0;
        try {
          n = scan_.handle_->ReadAt(place + got, text.data() + at + got, length - got);
        } catch (...) {
          text.resize(at);
          throw;
        }
        if (n == 0) {
          text.resize(at);
          Raise(Err::DeviceIOError);
        }
        got += n;
      }
    }
    void Hand(bool last, bool wait = true) {
      const std::size_t size = batch_.Size();
      const bool going = scan_.replay_.Put(k_, std::move(batch_), size, last, wait);
      batch_ = PartBatch{};
      if (!going) throw StopRecording{};
    }

    PartScan& scan_;
    const std::size_t k_;
    PartBatch batch_;
    std::int64_t accepted_ = 0;
    const PlacedSource* placed_ = nullptr;
    bool noting_ = false;  // lines go to notes_, after the batch that found no room
    std::vector<Noted> notes_;
  };

  void Work(unsigned k) {
    ThreadBuffer buffer;
    const PartSpan& part = parts_[k];
    Recorder recorder(*this, k);
    try {
      std::optional<RuntimeError> error;
      std::int64_t lineEnds = 0;
      try {
        try {
          std::unique_ptr<BlockSource> bytes =
              OpenPartSource(file_, part.begin, part.end, settings_.tuning.partWindow);
          if (!bytes) Raise(Err::DeviceIOError);
          TextSource text(std::move(bytes), form_);
          PlacedSource source(text, part.begin);
          if (handle_ && !IsUtf16(form_)) recorder.NoteFrom(&source);
          LineSplitter lines(source, needle_, counted_, INT32_MAX, false);
          CountLines(lines, needle_, settings_, recorder);
          if (counted_) lineEnds = lines.LineEnds();
        } catch (const std::bad_alloc&) {
          Raise(Err::OutOfMemory);
        }
      } catch (const StopRecording&) {
      } catch (const RuntimeError& e) {
        error = e;
      }
      recorder.Finish(lineEnds, std::move(error));
    } catch (const StopRecording&) {
    } catch (const std::bad_alloc&) {
      // No room even to say so: the run meets the part as given so far.
      replay_.Put(k, PartBatch{}, 0, true);
    }
  }
  SystemFile& file_;
  const platform::File* const handle_;  // for lines read again
  const TextForm form_;
  const Needle& needle_;
  const ScanSettings& settings_;
  const bool counted_;
  std::vector<PartSpan> parts_;
  bool openEnd_ = false;
  const std::size_t batchBytes_ =
      std::clamp<std::size_t>(settings_.tuning.partsHeld, 1, kPartBatch);
  OrderedReplay<PartBatch> replay_;
  std::vector<std::thread> workers_;
};

}  // namespace

void QualifiedLines::Made(std::string_view resultLines) {
  for (std::size_t at = 0; at < resultLines.size();) {
    const std::size_t end = std::min(resultLines.find("\r\n", at), resultLines.size());
    Qualified(0, resultLines.substr(at, end - at));
    at = end + 2;
  }
}

ScanSettings ScanSettings::Of(const clsBehavior& behavior) {
  ScanSettings s;
  s.rules = MatchRules{behavior.MatchWholeWordsOnly() != False, behavior.MatchesPerLine()};
  s.numbered = behavior.DisplayLineNumbers() != False;
  s.wantText = behavior.DisplayLineOfText() != False;
  s.tuning = TheScanTuning();
  return s;
}

void FileScan::Run(SystemFile& file, bool mayView, const Needle& needle,
                   const ScanSettings& settings, QualifiedLines& sink) {
  const ScanTuning& tuning = settings.tuning;
  const std::uint64_t length = file.Length();
  FileTally tally(total_, anyQualified_, settings, sink);
  // A file too short to hold more lines than can be numbered need not have them counted; one
  // that tells no length may hold any number.
  const bool mayPassLimit = length == 0 || length > static_cast<std::uint64_t>(tuning.lineLimit);
  // A large file: parts of it at once on several threads, with the effects of one pass.
  if (mayView && length >= tuning.mapFrom && tuning.mapWindow > 0 && length >= tuning.splitFrom &&
      needle.Possible() && CanReadParts(file)) {
    const std::uint64_t least = std::max<std::uint64_t>(1, tuning.splitFrom / 4);
    const auto count =
        static_cast<unsigned>(std::min<std::uint64_t>(SearchThreads(tuning), length / least));
    // A mark is left out of the first part; UTF-16 parts are turned into UTF-8 as they are read.
    const FormStart form = FormOfFile(file);
    if (count >= 2) {
      const Needle& forms = form.form == TextForm::Plain ? needle : needle.Form(true);
      PartScan parts(file, form, length, count, forms, settings, settings.numbered || mayPassLimit);
      if (parts.Started()) {
        parts.Add(tally, tuning.lineLimit);
        return;
      }
    }
  }
  TextSource source(OpenBlockSource(file, mayView, tuning));
  // Every line of a file with a mark is UTF-8; without one, each line is read in its own form.
  const Needle& forms = source.Utf8() ? needle.Form(true) : needle;
  LineSplitter lines(source, forms, settings.numbered, tuning.lineLimit, mayPassLimit);
  CountLines(lines, forms, settings, tally);
}
