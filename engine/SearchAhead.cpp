#include "engine/SearchAhead.h"

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>

#include "engine/BlockSource.h"
#include "engine/FolderWalk.h"
#include "engine/SearchRun.h"
#include "platform/FileSystem.h"
#include "platform/SystemFile.h"

namespace {

// The records waiting for the run hold no more than this; workers wait beyond it, so memory
// stays flat whatever the list. The files searched ahead are below the size from which files
// are viewed, so one record is bounded too.
constexpr std::size_t kBufferedLimit = 32 << 20;

std::size_t SizeOf(const FileRecord& r) { return r.lines.size() + sizeof r; }

// The same file, by identity (its device and number), however the names are spelled. The
// results file grows while the files are searched ahead: what it is must not depend on its size.
bool SameFile(const Text& a, const Text& b) { return platform::SameFile(a, b); }

class Recorder : public QualifiedLines {
 public:
  Recorder(FileRecord& record, const ScanSettings& settings)
      : record_(record), settings_(settings) {}
  void Qualified(Long number, std::string_view line) override {
    const std::size_t before = record_.lines.size();
    AppendResultLine(record_.lines, number, line, settings_.numbered, settings_.wantText);
    if (record_.lines.size() > before) record_.lines += "\r\n";
  }
  void Began(Long number, std::string_view bytes) override {
    AppendResultLine(record_.lines, number, bytes, settings_.numbered, settings_.wantText);
  }
  void More(std::string_view bytes) override { record_.lines.append(bytes); }
  void Ended() override { record_.lines += "\r\n"; }

 private:
  FileRecord& record_;
  const ScanSettings& settings_;
};

}  // namespace

SearchAhead::SearchAhead(SearchRun& run, Integer count, unsigned threads)
    : needle_(run.TheNeedle()), settings_(run.Settings().scan), names_(run.Behavior().Files()) {
  Start(run, count, threads);
}

SearchAhead::SearchAhead(SearchRun& run, const std::vector<Text>& names, unsigned threads)
    : needle_(run.TheNeedle()),
      settings_(run.Settings().scan),
      names_(names),
      throughFolder_(true) {
  Start(run, static_cast<Integer>(std::min<std::size_t>(names.size(), INT16_MAX)), threads);
}

void SearchAhead::Start(SearchRun& run, Integer count, unsigned threads) {
  if (threads < 2 || count < 2) return;
  if (run.Settings().toFile) resultsFile_ = run.Behavior().OutputFile();
  replay_ =
      std::make_unique<OrderedReplay<FileRecord>>(static_cast<std::size_t>(count), kBufferedLimit);
  const unsigned n = std::min<unsigned>(threads, static_cast<unsigned>(count));
  // A long list is taken a few entries at a time, so that the workers meet at the lock less
  // often, yet every worker has its share to the end.
  chunk_ = std::clamp<std::size_t>(static_cast<std::size_t>(count) / (std::size_t{n} * 16), 1, 16);
  // Workers take the entries one after another: as many as the system gives serve.
  try {
    for (unsigned t = 0; t < n; ++t) workers_.emplace_back(&SearchAhead::Work, this);
  } catch (const std::system_error&) {
  }
}

SearchAhead::~SearchAhead() {
  if (replay_) replay_->Stop();
  for (std::thread& worker : workers_) worker.join();
}

FileRecord SearchAhead::Take(Integer i) {
  std::optional<FileRecord> record = replay_->Take(static_cast<std::size_t>(i));
  return record ? std::move(*record) : FileRecord{};
}

void SearchAhead::Work() {
  ThreadBuffer buffer;
  // The records of the entries claimed together go over together, or as soon as they hold
  // more than a little: one lock for a few files, and a worker holds little back.
  constexpr std::size_t kHandOver = 1 << 20;
  std::vector<std::pair<FileRecord, std::size_t>> done;
  while (std::optional<OrderedReplay<FileRecord>::Claimed> claimed = replay_->Claim(chunk_)) {
    std::size_t first = claimed->first, bytes = 0;
    for (std::size_t i = claimed->first; i < claimed->first + claimed->count; ++i) {
      FileRecord record = Search(i);
      const std::size_t size = SizeOf(record);
      done.emplace_back(std::move(record), size);
      bytes += size;
      if (bytes >= kHandOver || i + 1 == claimed->first + claimed->count) {
        if (!replay_->PutComplete(first, done)) return;
        done.clear();
        first = i + 1;
        bytes = 0;
      }
    }
  }
}

FileRecord SearchAhead::Search(std::size_t i) const {
  FileRecord record;
  try {
    std::unique_ptr<SystemFile> file;
    try {
      file = OpenSystemFile(names_[i], OpenMode::Input);
    } catch (const RuntimeError& e) {
      record.kind = FileRecord::Kind::OpenFailed;
      record.error = e;
      return record;
    }
    if (file->Length() >= settings_.tuning.mapFrom ||
        (!resultsFile_.empty() && SameFile(names_[i], resultsFile_)))
      return record;  // in turn
    if (throughFolder_ && IsBinaryStartOf(file, settings_.tuning.blockSize)) {
      record.kind = FileRecord::Kind::Binary;
      return record;
    }
    record.kind = FileRecord::Kind::Searched;
    FileScan scan;
    Recorder recorder(record, settings_);
    try {
      scan.Run(*file, false, needle_, settings_, recorder);
    } catch (const RuntimeError& e) {
      record.error = e;
    }
    record.total = scan.Total();
    record.anyQualified = scan.AnyQualified();
    try {
      file->Close();
    } catch (const RuntimeError&) {
    }
  } catch (...) {
    // Anything else (memory running out): the run searches the file itself in its turn and
    // meets what it meets there.
    record = FileRecord{};
  }
  return record;
}
