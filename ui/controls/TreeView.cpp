/*
 * Keeps a forest of nodes in which ownership is apart from shape: nodes_ owns each node, while
 * roots_, children_, parent_, byKey_ and selected_ are plain pointers to them. Add checks its
 * arguments, links the node, hands it to nodes_ and then notifies. Clear destroys all the nodes,
 * so no Node reference may be kept across it.
 */
#include "ui/controls/TreeView.h"

#include <algorithm>

#include "common/RuntimeError.h"

Text Node::FullPath() const {
  Text path = text_;
  // Ancestors are put in front one by one: with the default separator, c under b under a grows
  // from c to b\c to a\b\c.
  for (Node* p = parent_; p; p = p->parent_) path = p->text_ + tree_->PathSeparator() + path;
  return path;
}

size_t Node::Position() const {
  const std::vector<Node*>& siblings = parent_ ? parent_->children_ : tree_->Roots();
  // Trying the last sibling first spares a search for a node that was just appended.
  if (!siblings.empty() && siblings.back() == this) return siblings.size() - 1;
  return static_cast<size_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void TreeView::ForEachNode(const std::function<void(Node&)>& visit) const {
  // A stack instead of recursion: a directory tree can be deeper than the call stack allows.
  std::vector<Node*> todo(roots_.rbegin(), roots_.rend());
  while (!todo.empty()) {
    Node* n = todo.back();
    todo.pop_back();
    visit(*n);
    // Pushed in reverse, so the first child is popped next. The children are read after the visit,
    // so those added by visit are reached too.
    todo.insert(todo.end(), n->children_.rbegin(), n->children_.rend());
  }
}

Node& TreeView::Add(const Text& relative, Relationship relationship, const Text& key,
                    const Text& text) {
  Node* rel = nullptr;
  if (!relative.empty()) rel = &Item(relative);
  // Both checks come before any change, so a refused Add leaves the tree as it was. Nodes with an
  // empty key are exempt and cannot be found by Item.
  if (!key.empty() && byKey_.count(key)) Raise(Err::KeyNotUnique);

  auto node = std::make_unique<Node>();
  node->tree_ = this;
  node->key_ = key;
  node->text_ = text;
  Node* n = node.get();
  if (!rel) {
    roots_.push_back(n);
  } else if (relationship == Relationship::Child) {
    n->parent_ = rel;
    rel->children_.push_back(n);
  } else {
    n->parent_ = rel->parent_;
    std::vector<Node*>& siblings = SiblingsOf(rel->parent_);
    auto at = std::find(siblings.begin(), siblings.end(), rel);
    switch (relationship) {
      case Relationship::First:
        siblings.insert(siblings.begin(), n);
        break;
      case Relationship::Next:
        siblings.insert(at + 1, n);
        break;
      case Relationship::Previous:
        siblings.insert(at, n);
        break;
      default:
        siblings.push_back(n);
        break;
    }
  }
  nodes_.push_back(std::move(node));
  if (!key.empty()) byKey_[key] = n;
  Notify(Property::ItemAdded, static_cast<int>(nodes_.size() - 1));
  return *n;
}

Node& TreeView::Item(const Text& key) const {
  auto it = byKey_.find(key);
  if (it == byKey_.end()) Raise(Err::ElementNotFound);
  return *it->second;
}

void TreeView::Clear() {
  selected_ = nullptr;
  roots_.clear();
  byKey_.clear();
  nodes_.clear();
  Notify(Property::ItemsCleared);
}

Node& TreeView::SelectedItem() const {
  if (!selected_) Raise(Err::ObjectNotSet);
  return *selected_;
}

void TreeView::Select(Node& node) {
  // Selecting the same node again notifies nobody, yet UserNodeClick still calls OnNodeClick.
  if (selected_ == &node) return;
  selected_ = &node;
  Notify(Property::Value);
}

void TreeView::UserNodeClick(Node& node) {
  Select(node);
  if (OnNodeClick) OnNodeClick(node);
}
