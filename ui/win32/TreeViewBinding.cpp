#include <unordered_map>
#include <vector>

#include "ui/controls/TreeBinding.h"
#include "ui/controls/TreeView.h"
#include "ui/win32/BindingKit.h"

using namespace win32ui;

namespace {

class TreeViewBinding : public Binding, public TreeBinding {
 public:
  TreeViewBinding(TreeView& c, HWND parent, POINT origin) : Binding(c), TreeBinding(c) {
    Create(WC_TREEVIEWW,
           WS_TABSTOP | TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS | TVS_SHOWSELALWAYS,
           WS_EX_CLIENTEDGE, parent, origin);
  }
  bool Notify(NMHDR* header, LRESULT& result) override {
    result = 0;
    if (header->code == NM_CLICK) {
      // The click has just happened where the pointer is.
      TVHITTESTINFO hit{};
      GetCursorPos(&hit.pt);
      ScreenToClient(hwnd_, &hit.pt);
      SendMessageW(hwnd_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (!hit.hItem || !(hit.flags & TVHT_ONITEM)) return true;
      auto it = nodes_.find(hit.hItem);
      if (it == nodes_.end()) return true;
      Node* node = it->second;
      User("NodeClick", [this, node] { tree_.UserNodeClick(*node); });
      return true;
    }
    if (header->code == NM_DBLCLK) {
      User("DblClick", [this] { tree_.UserDblClick(); });
      return true;
    }
    return false;
  }
  void Sync(Property p, int) override { SyncTree(p); }
  // A click changes at most the selection.
  void AfterUser() override { ShowSelection(); }
  void SyncAll() override { SyncWholeTree(); }

 private:
  void RemoveNodes() override {
    SendMessageW(hwnd_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    items_.clear();
    nodes_.clear();
  }
  void AddNode(Node& node) override {
    TVINSERTSTRUCTW insert{};
    insert.hParent = node.Parent() ? items_.at(node.Parent()) : TVI_ROOT;
    size_t position = node.Position();
    const std::vector<Node*>& siblings = node.Parent() ? node.Parent()->Children() : tree_.Roots();
    insert.hInsertAfter = position == 0 ? TVI_FIRST : items_.at(siblings[position - 1]);
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<wchar_t*>(W(node.GetText()));
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(hwnd_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    items_[&node] = item;
    nodes_[item] = &node;
  }
  void ShowSelection() override {
    if (!tree_.HasSelection()) return;
    auto it = items_.find(&tree_.SelectedItem());
    if (it != items_.end())
      SendMessageW(hwnd_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(it->second));
  }
  std::unordered_map<const Node*, HTREEITEM> items_;
  std::unordered_map<HTREEITEM, Node*> nodes_;
};

}  // namespace

std::unique_ptr<Binding> MakeTreeViewBinding(TreeView& c, HWND parent, POINT origin) {
  return std::make_unique<TreeViewBinding>(c, parent, origin);
}
