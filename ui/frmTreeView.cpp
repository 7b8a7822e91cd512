#include "ui/frmTreeView.h"

#include <memory>

#include "common/RuntimeError.h"
#include "platform/Paths.h"
#include "runtime/Desktop.h"

frmTreeView::frmTreeView() : Form("frmTreeView") {
  Layout();
  OnUnload = [this] { Form_Unload(); };
  cmdInit.OnClick = [this] { cmdInit_Click(); };
  tvDir.OnNodeClick = [this](Node& node) { tvDir_NodeClick(node); };
  tvDir.OnDblClick = [this] { tvDir_DblClick(); };
}

void frmTreeView::Layout() {
  Caption(u"Directory");
  Size(10170, 8850);

  tvDir.Move(60, 0, 10095, 8295);
  tvDir.SetFont({u"Courier New", 9.75, false});
  tvDir.AccessibleName(u"Directory");
  tvDir.PathSeparator(Text(1, platform::PathSeparator()));

  cmdInit.Move(8820, 8400, 1335, 435);
  cmdInit.Caption(u"Init Tree");

  // Ends at 0 + 8715 = 8715, which leaves 105 units before the button at 8820.
  lblInfo.Move(0, 8460, 8715, 315);
}

// A closed window opens again as it first opened: an empty tree and an empty label.
void frmTreeView::Form_Unload() {
  tvDir.Clear();
  lblInfo.Caption(u"");
}

void frmTreeView::cmdInit_Click() {
  if (startDirectory.empty())
    LoadTreeView(tvDir, TreeStartDirectory(), maxTreeDepth);
  else
    LoadTreeView(tvDir, startDirectory, maxTreeDepth);
}

void frmTreeView::tvDir_NodeClick(Node&) { lblInfo.Caption(tvDir.SelectedItem().FullPath()); }

void frmTreeView::tvDir_DblClick() {
  try {
    // With no selection this throws before either box opens.
    MsgBox(u"Full Path = " + tvDir.SelectedItem().FullPath(), MsgButtons::OK, MsgIcon::None,
           AppTitle());
    MsgBox(u"Key = " + tvDir.SelectedItem().Key(), MsgButtons::OK, MsgIcon::None, AppTitle());
  } catch (const RuntimeError&) {
    // A double-click with no node selected: nothing to tell.
  }
}

frmTreeView& TreeViewForm() {
  static std::unique_ptr<frmTreeView> form;
  if (!form) form = std::make_unique<frmTreeView>();
  return *form;
}
