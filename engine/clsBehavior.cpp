/*
 * Keeps the list of files behind a settings object, and the one global settings object. Positions
 * run from 1 while the vector's indexes run from 0, and the list operations reach the vector
 * through List.
 */
#include "engine/clsBehavior.h"

#include "common/Checked.h"
#include "common/RuntimeError.h"
#include "runtime/basGlobal.h"

// The mutable mFiles lets const readers such as FileCount create the list too.
std::vector<Text>& clsBehavior::List() const {
  if (!mFiles) mFiles = std::make_unique<std::vector<Text>>();
  return *mFiles;
}

const std::vector<Text>& clsBehavior::Files() const { return List(); }

Boolean clsBehavior::FileAdd(const Text& pFilename) {
  try {
    List().push_back(pFilename);
    return True;
  } catch (...) {
    return False;
  }
}

Boolean clsBehavior::FileAdd(Text&& pFilename) {
  try {
    List().push_back(std::move(pFilename));
    return True;
  } catch (...) {
    return False;
  }
}

Boolean clsBehavior::FileRemove(const Integer& pIndex) {
  std::vector<Text>& list = List();
  // Without the test below 1, position 0 would pass the size check and reach before the first
  // entry.
  if (pIndex < 1 || static_cast<size_t>(pIndex) > list.size()) return False;
  list.erase(list.begin() + (pIndex - 1));
  return True;
}

Integer clsBehavior::FileCount() const {
  return CheckedInteger(static_cast<std::int64_t>(List().size()));
}

Text clsBehavior::FileGet(const Integer& pIndex) const {
  const std::vector<Text>& list = List();
  if (pIndex < 1 || static_cast<size_t>(pIndex) > list.size()) Raise(Err::SubscriptOutOfRange);
  return list[pIndex - 1];
}

namespace {
std::unique_ptr<clsBehavior> gBehaviorObject;
}

clsBehavior& gBehavior() {
  if (!gBehaviorObject) gBehaviorObject = std::make_unique<clsBehavior>();
  return *gBehaviorObject;
}

// References that gBehavior gave out earlier dangle after this.
void ResetGlobalBehavior() { gBehaviorObject.reset(); }
