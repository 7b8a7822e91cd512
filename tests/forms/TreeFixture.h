#pragma once
// Directory trees for the tree browser's tests, and a look at the nodes in the order they were
// added.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/Text.h"
#include "tests/support/TempDir.h"
#include "ui/controls/TreeView.h"

// Records the key of every node as the tree adds it.
class AddedKeys : public ControlView {
 public:
  explicit AddedKeys(TreeView& tree) : tree_(tree) { tree_.Attach(this); }
  ~AddedKeys() override { tree_.Attach(nullptr); }
  void Changed(Property property, int) override {
    if (property == Property::ItemAdded) keys.push_back(ToUtf8(tree_.LastAdded().Key()));
    if (property == Property::ItemsCleared) keys.clear();
  }
  std::vector<std::string> keys;

 private:
  TreeView& tree_;
};

class TreeFixture : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path Root() const { return dir.path() / "root"; }
  Text RootText() const { return FromUtf8(Root().string()); }
  // Names are UTF-8, also where the system's narrow names are in another code page.
  static std::filesystem::path Name(const std::string& relative) {
    return std::filesystem::path(std::u8string(relative.begin(), relative.end()));
  }
  void MakeDir(const std::string& relative) {
    std::filesystem::create_directories(Root() / Name(relative));
  }
  void MakeFile(const std::string& relative) {
    std::filesystem::create_directories((Root() / Name(relative)).parent_path());
    std::ofstream(Root() / Name(relative)) << "x";
  }
};

// A text with the system's path separator written as "/", so that expectations read the same on
// every system.
inline std::string Slashed(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// Each node as "full path" for a leaf, "full path/" for a node with children, in the tree's own
// order (each node followed by everything below it).
inline void Walk(const std::vector<Node*>& nodes, std::vector<std::string>& out) {
  for (Node* n : nodes) {
    out.push_back(Slashed(ToUtf8(n->FullPath())) + (n->Children().empty() ? "" : "/"));
    Walk(n->Children(), out);
  }
}
inline std::vector<std::string> Shape(const TreeView& tree) {
  std::vector<std::string> out;
  Walk(tree.Roots(), out);
  return out;
}
inline std::vector<std::string> Keys(const std::vector<Node*>& nodes) {
  std::vector<std::string> out;
  for (Node* n : nodes) {
    out.push_back(ToUtf8(n->Key()));
    std::vector<std::string> below = Keys(n->Children());
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

inline std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The node with this full path, or nullptr.
inline Node* Find(const std::vector<Node*>& nodes, const std::string& path) {
  for (Node* n : nodes) {
    if (Slashed(ToUtf8(n->FullPath())) == path) return n;
    if (Node* below = Find(n->Children(), path)) return below;
  }
  return nullptr;
}
