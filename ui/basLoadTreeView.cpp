#include "ui/basLoadTreeView.h"

#include <algorithm>

#include "common/Checked.h"
#include "common/RuntimeError.h"
#include "common/Text.h"
#include "platform/Listing.h"
#include "platform/Paths.h"

Long gNodeCounter = 1;
Integer gTreeDepth = 1;
Integer gMaxTreeDepth = kMaxTreeDepth;
Text gKeySuffix = u"/";

namespace {

const Text kAllEntries = u"*.*";

// The listing's record holds the name up to its first NUL.
Text EntryName(const platform::FindData& data) {
  auto end = std::find(data.fileName.begin(), data.fileName.end(), u'\0');
  return Text(data.fileName.begin(), end);
}

}  // namespace

Text TreeStartDirectory() { return platform::PathSeparator() == u'\\' ? u"c:\\" : u"/"; }

void LoadTreeView(TreeView& pTree, Text startDirectory, Integer maxTreeDepth) {
  gNodeCounter = 1;
  gTreeDepth = 1;
  gMaxTreeDepth = maxTreeDepth;
  gKeySuffix.assign(1, u'/');  // not = u"/": GCC 12 warns falsely (-Wrestrict) there
  // Keys restart at "2/" with every fill, so the nodes of an earlier fill have to go first.
  pTree.Clear();
  const char16_t separator = platform::PathSeparator();
  if (startDirectory.empty() || startDirectory.back() != separator) startDirectory += separator;
  AddDirectoryNodes(pTree, startDirectory, kAllEntries, std::nullopt);
}

void AddDirectoryNodes(TreeView& pTree, const Text& pPath, const Text& pPattern,
                       const std::optional<Text>& pParentKey) {
  platform::FindData data;
  platform::Listing listing(pPath + pPattern, data);
  if (!listing.IsOpen()) return;
  do {
    Text name = EntryName(data);
    if (name == u"." || name == u"..") continue;
    gNodeCounter = Add32(gNodeCounter, 1);
    Text key = DecimalText(gNodeCounter) + gKeySuffix;
    try {
      if (pParentKey)
        pTree.Add(*pParentKey, Relationship::Child, key, name);
      else
        pTree.Add(key, name);
    } catch (const RuntimeError&) {
      continue;  // no node to hang the directory's entries on
    }
    if ((data.attributes & platform::kAttrDirectory) && gTreeDepth < gMaxTreeDepth) {
      gTreeDepth = Add16(gTreeDepth, 1);
      AddDirectoryNodes(pTree, pPath + name + platform::PathSeparator(), kAllEntries, key);
      gTreeDepth = Add16(gTreeDepth, -1);
    }
  } while (listing.Next(data));
}
