#pragma once
// What a backend's binding of a tree view does apart from its toolkit: a change of the tree is a
// node added, every node removed or the selection shown; the whole tree is every node removed,
// each node added in the order a widget adds them (TreeView::ForEachNode), and the selection.
// A backend's tree view binding is one of these, and says how its widget does each of the three.
#include "ui/controls/Control.h"
#include "ui/controls/TreeView.h"

class TreeBinding {
 public:
  explicit TreeBinding(TreeView& tree) : tree_(tree) {}
  virtual ~TreeBinding() = default;
  TreeBinding(const TreeBinding&) = delete;
  TreeBinding& operator=(const TreeBinding&) = delete;

 protected:
  // For the binding's Sync and SyncAll.
  void SyncTree(Property property) {
    switch (property) {
      case Property::ItemAdded:
        AddNode(tree_.LastAdded());
        break;
      case Property::ItemsCleared:
        RemoveNodes();
        break;
      case Property::Value:
        ShowSelection();
        break;
      default:
        break;
    }
  }
  void SyncWholeTree() {
    RemoveNodes();
    tree_.ForEachNode([this](Node& node) { AddNode(node); });
    ShowSelection();
  }

  virtual void AddNode(Node& node) = 0;
  virtual void RemoveNodes() = 0;
  virtual void ShowSelection() = 0;

  TreeView& tree_;
};
