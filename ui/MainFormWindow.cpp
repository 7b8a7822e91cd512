#include "MainFormWindow.h"

#include "frmTolva.h"

namespace {
class MainFormAdapter : public MainWindow {
 public:
  void ShowDebugLabel() override { MainForm().ShowDebugLabel(); }
  void CopyFromBehavior(clsBehavior& pBehavior) override { MainForm().CopyFromBehavior(pBehavior); }
  void Show() override { MainForm().Show(); }
};
}  // namespace

MainWindow& MainFormWindow() {
  static MainFormAdapter adapter;
  // The window itself is made here, at the first use, not when the adapter is.
  MainForm();
  return adapter;
}
