#include <QProgressBar>

#include "ui/controls/ProgressBar.h"
#include "ui/qt/BindingKit.h"

namespace {

class ProgressBarBinding : public Binding {
 public:
  ProgressBarBinding(ProgressBar& c, QWidget* parent)
      : Binding(c, new QProgressBar(parent)), bar_(c) {
    static_cast<QProgressBar*>(widget_)->setTextVisible(false);
  }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override {
    auto* w = static_cast<QProgressBar*>(widget_);
    w->setRange(static_cast<int>(bar_.Min()), static_cast<int>(bar_.Max()));
    w->setValue(static_cast<int>(bar_.Value()));
  }

 private:
  ProgressBar& bar_;
};

}  // namespace

std::unique_ptr<Binding> MakeProgressBarBinding(ProgressBar& c, QWidget* parent) {
  return std::make_unique<ProgressBarBinding>(c, parent);
}
