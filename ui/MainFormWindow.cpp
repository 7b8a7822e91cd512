#include "ui/MainFormWindow.h"

#include "ui/frmTolva.h"

namespace {
class MainFormAdapter : public MainWindow {
 public:
  void ShowDebugLabel() override { MainForm().ShowDebugLabel(); }
  // The copy judges the Go button while the list still holds its blank start-up entry, and
  // leaves the count as it was: both are judged again, so a loaded search can be run at once.
  void CopyFromBehavior(clsBehavior& pBehavior) override {
    frmTolva& form = MainForm();
    form.CopyFromBehavior(pBehavior);
    form.ShowSelectedFileCount();
    form.UpdateGoButton();
  }
  void Show() override { MainForm().Show(); }
};
}  // namespace

MainWindow& MainFormWindow() {
  static MainFormAdapter adapter;
  // The window itself is made here, at the first use, not when the adapter is.
  MainForm();
  return adapter;
}
