#include <QTreeWidget>
#include <unordered_map>

#include "ui/controls/TreeBinding.h"
#include "ui/controls/TreeView.h"
#include "ui/qt/BindingKit.h"
#include "ui/qt/QtText.h"

namespace {

class TreeViewBinding : public Binding, public TreeBinding {
 public:
  TreeViewBinding(TreeView& c, QWidget* parent)
      : Binding(c, new QTreeWidget(parent)), TreeBinding(c) {
    auto* w = Tree();
    w->setHeaderHidden(true);
    w->setColumnCount(1);
    QObject::connect(w, &QTreeWidget::itemClicked, w, [this](QTreeWidgetItem* item) {
      auto it = nodes_.find(item);
      if (it == nodes_.end()) return;
      Node* node = it->second;
      User("NodeClick", [this, node] { tree_.UserNodeClick(*node); });
    });
    QObject::connect(w, &QTreeWidget::itemDoubleClicked, w,
                     [this] { User("DblClick", [this] { tree_.UserDblClick(); }); });
  }
  void Sync(Property p, int) override { SyncTree(p); }
  // A click changes at most the selection: the items, their expanded state and the item that
  // was clicked stay as they are, however many nodes the tree holds.
  void AfterUser() override { ShowSelection(); }
  void SyncAll() override { SyncWholeTree(); }

 private:
  QTreeWidget* Tree() const { return static_cast<QTreeWidget*>(widget_); }
  void RemoveNodes() override {
    Tree()->clear();
    items_.clear();
    nodes_.clear();
  }
  void AddNode(Node& node) override {
    auto* item = new QTreeWidgetItem(QStringList{ToQString(node.GetText())});
    int position = static_cast<int>(node.Position());
    if (node.Parent())
      items_.at(node.Parent())->insertChild(position, item);
    else
      Tree()->insertTopLevelItem(position, item);
    items_[&node] = item;
    nodes_[item] = &node;
  }
  void ShowSelection() override {
    if (!tree_.HasSelection()) return;
    auto it = items_.find(&tree_.SelectedItem());
    if (it != items_.end()) Tree()->setCurrentItem(it->second);
  }
  std::unordered_map<const Node*, QTreeWidgetItem*> items_;
  std::unordered_map<QTreeWidgetItem*, Node*> nodes_;
};

}  // namespace

std::unique_ptr<Binding> MakeTreeViewBinding(TreeView& c, QWidget* parent) {
  return std::make_unique<TreeViewBinding>(c, parent);
}
