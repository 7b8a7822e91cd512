#pragma once
// A tree view with a keyed node collection: each node has a unique key, a text and a parent;
// a node's full path joins the texts from the top level down with the path separator.
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/controls/Control.h"

class TreeView;

class Node {
 public:
  const Text& Key() const { return key_; }
  const Text& GetText() const { return text_; }
  Node* Parent() const { return parent_; }
  const std::vector<Node*>& Children() const { return children_; }
  Text FullPath() const;
  // The node's place among its parent's children (or among the top-level nodes).
  size_t Position() const;

 private:
  friend class TreeView;
  TreeView* tree_ = nullptr;
  Text key_;
  Text text_;
  Node* parent_ = nullptr;
  std::vector<Node*> children_;
};

// Where a new node goes relative to an existing one.
enum class Relationship { First, Last, Next, Previous, Child };

class TreeView : public Control {
 public:
  using Control::Control;
  void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }

  const Text& PathSeparator() const { return separator_; }
  void PathSeparator(const Text& s) { separator_ = s; }

  // Without a relative the node becomes the last top-level node. Error 35601 (Element not found)
  // for an unknown relative, 35602 (Key is not unique in collection) for a key already present.
  Node& Add(const Text& relative, Relationship relationship, const Text& key, const Text& text);
  Node& Add(const Text& key, const Text& text) { return Add(u"", Relationship::Last, key, text); }
  size_t Count() const { return nodes_.size(); }
  // Error 35601 for an unknown key.
  Node& Item(const Text& key) const;
  const std::vector<Node*>& Roots() const { return roots_; }
  // Every node in pre-order: each node before its children, siblings in their order; so a
  // widget that adds the nodes in this order always finds a node's parent already there.
  void ForEachNode(const std::function<void(Node&)>& visit) const;
  void Clear();

  // Error 91 (Object variable or With block variable not set) when no node is selected.
  Node& SelectedItem() const;
  bool HasSelection() const { return selected_ != nullptr; }
  void Select(Node& node);

  // The user clicked a node: it becomes the selected node and NodeClick follows.
  void UserNodeClick(Node& node);
  void UserDblClick() { Fire(OnDblClick); }
  std::function<void(Node&)> OnNodeClick;
  Handler OnDblClick;

  // The node most recently added (for the widget, which is told by ItemAdded).
  Node& LastAdded() const { return *nodes_.back(); }

 private:
  std::vector<Node*>& SiblingsOf(Node* parent) { return parent ? parent->children_ : roots_; }

  Text separator_ = u"\\";
  std::deque<std::unique_ptr<Node>> nodes_;
  std::unordered_map<Text, Node*> byKey_;
  std::vector<Node*> roots_;
  Node* selected_ = nullptr;
};
