#include <QLabel>

#include "ui/controls/Label.h"
#include "ui/qt/BindingKit.h"
#include "ui/qt/QtText.h"

namespace {

class LabelBinding : public Binding {
 public:
  LabelBinding(Label& c, QWidget* parent) : Binding(c, new QLabel(parent)), label_(c) {
    auto* w = static_cast<QLabel*>(widget_);
    w->setTextFormat(Qt::PlainText);
    w->setWordWrap(true);
    w->setAlignment(HorizontalAlignment(c.TextAlignment()) | Qt::AlignTop);
  }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override { static_cast<QLabel*>(widget_)->setText(ToQString(label_.Caption())); }
  // A box lower than one line of its font grows to a line's height.
  int MinimumHeight() const override { return widget_->fontMetrics().height(); }

 private:
  Label& label_;
};

}  // namespace

std::unique_ptr<Binding> MakeLabelBinding(Label& c, QWidget* parent) {
  return std::make_unique<LabelBinding>(c, parent);
}
