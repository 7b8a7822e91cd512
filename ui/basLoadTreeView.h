#pragma once
// Fills a tree view with every file and directory below a start directory, depth-first, one
// node per entry, keyed "2/", "3/", ... in the order the nodes are added.
#include <optional>

#include "common/Types.h"
#include "ui/controls/TreeView.h"

// The fill state, set afresh at the start of every fill.
extern Long gNodeCounter;
extern Integer gTreeDepth;
extern Integer gMaxTreeDepth;
extern Text gKeySuffix;

constexpr Integer kMaxTreeDepth = 10000;

// Where the directory tree browser starts: the root on POSIX, "c:\" on Windows.
Text TreeStartDirectory();

// Empties pTree, then fills it from startDirectory (TreeStartDirectory() unless given;
// a separator is added when it has none at its end). A directory at level maxTreeDepth is shown
// but not listed; the entries of the start directory are level 1.
void LoadTreeView(TreeView& pTree, Text startDirectory = TreeStartDirectory(),
                  Integer maxTreeDepth = kMaxTreeDepth);

// Adds a node for each entry of the listing pPath + pPattern (pPath ends in the separator) under
// the node pParentKey, or at the top level without one, and descends into directories. A
// directory whose listing cannot start gets no children; an entry whose node cannot be added is
// skipped with everything below it.
void AddDirectoryNodes(TreeView& pTree, const Text& pPath, const Text& pPattern,
                       const std::optional<Text>& pParentKey);
