#pragma once
// The directory tree browser: "Init Tree" lists every file and directory below the start
// directory as a tree; a click on a node shows its full path.
#include "ui/basLoadTreeView.h"
#include "ui/controls/CommandButton.h"
#include "ui/controls/Form.h"
#include "ui/controls/Label.h"
#include "ui/controls/TreeView.h"

class frmTreeView : public Form {
 public:
  frmTreeView();

  TreeView tvDir{*this, "tvDir"};
  CommandButton cmdInit{*this, "cmdInit"};
  Label lblInfo{*this, "lblInfo"};

  // Where "Init Tree" starts (empty: the platform's start directory) and how deep it lists.
  Text startDirectory;
  Integer maxTreeDepth = kMaxTreeDepth;

 private:
  void Layout();
  void Form_Unload();
  void cmdInit_Click();
  void tvDir_NodeClick(Node& node);
  void tvDir_DblClick();
};

// The program's tree browser, created at its first use; Show() opens it modeless.
frmTreeView& TreeViewForm();
