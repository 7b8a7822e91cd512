#pragma once
// Many files at once: worker threads search the files of the list ahead of the run, each into a
// record of what its scan gave, while the run replays the records on its own thread in list
// order. Every effect (the bytes in both sinks, the messages and their order, the total, where
// an overflow stops the run) is that of searching one file after another. A file that is large,
// or that is the results file itself, is left to the run to search in its turn.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Types.h"
#include "engine/ByteSearch.h"
#include "engine/FileScan.h"
#include "engine/OrderedReplay.h"
#include "engine/SearchRun.h"
#include "engine/clsBehavior.h"

struct FileRecord {
  // Binary: a file reached through a folder that is left out (nothing of it is shown).
  enum class Kind { InTurn, OpenFailed, Searched, Binary };
  Kind kind = Kind::InTurn;
  // The result lines (AppendResultLine), one after another, each ended by CR LF (an empty one
  // gives nothing): the run writes them at once.
  std::string lines;
  Integer total = 0;
  bool anyQualified = false;
  std::optional<RuntimeError> error;  // what the open or the scan ended with
};

class SearchAhead {
 public:
  // Starts the workers for the first count files of the run's list when there are at least two
  // files and more than one thread.
  SearchAhead(SearchRun& run, Integer count, unsigned threads);
  // The same for files reached through a folder (names, which must outlive this): a binary one
  // is left out.
  SearchAhead(SearchRun& run, const std::vector<Text>& names, unsigned threads);
  // Stops the workers (a run that ends early) and waits for them.
  ~SearchAhead();
  SearchAhead(const SearchAhead&) = delete;
  SearchAhead& operator=(const SearchAhead&) = delete;

  bool Active() const { return !workers_.empty(); }
  // The record of the entry at index i (0, 1, ... in turn), once a worker has it.
  FileRecord Take(Integer i);

 private:
  void Start(SearchRun& run, Integer count, unsigned threads);
  void Work();
  FileRecord Search(std::size_t i) const;

  const Needle& needle_;
  const ScanSettings& settings_;
  const std::vector<Text>& names_;  // the list's own: the run changes no name while it goes
  Text resultsFile_;                // empty unless results go to a file
  bool throughFolder_ = false;

  std::unique_ptr<OrderedReplay<FileRecord>> replay_;
  std::size_t chunk_ = 1;  // entries a worker takes at once
  std::vector<std::thread> workers_;
};
