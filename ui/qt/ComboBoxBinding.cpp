#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <algorithm>

#include "ui/controls/ComboBox.h"
#include "ui/qt/BindingKit.h"
#include "ui/qt/QtText.h"

namespace {

// The list of files. Qt's own combo box on Linux gives the screen reader its current entry as
// its name; this one keeps its heading for a name, and its entry is its value.
class ListWidget : public QComboBox {
 public:
  using QComboBox::QComboBox;
};

class ListAccessible : public QAccessibleWidget {
 public:
  explicit ListAccessible(ListWidget* w) : QAccessibleWidget(w, QAccessible::ComboBox) {}
  QString text(QAccessible::Text t) const override {
    auto* combo = static_cast<QComboBox*>(widget());
    if (t == QAccessible::Value) return combo->currentText();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override {
    if (!widget()->isVisible()) return {};
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (!widget()->isVisible() || !widget()->isEnabled()) return;
    if (name == showMenuAction())
      static_cast<QComboBox*>(widget())->showPopup();
    else
      QAccessibleWidget::doAction(name);
  }
};

class ComboBoxBinding : public Binding {
 public:
  ComboBoxBinding(ComboBox& c, QWidget* parent) : Binding(c, new ListWidget(parent)), combo_(c) {
    auto* w = Combo();
    w->setEditable(true);
    w->setInsertPolicy(QComboBox::NoInsert);
    w->setCompleter(nullptr);
    QObject::connect(w, &QComboBox::activated, w, [this](int index) {
      User("Click", [this, index] { combo_.UserSelect(static_cast<Integer>(index)); });
    });
    QObject::connect(w->lineEdit(), &QLineEdit::textChanged, w, [this](const QString& text) {
      if (!Mirroring()) User("Change", [this, text] { combo_.UserType(FromQString(text)); });
    });
    // A double-click on the edit field; or on the list, whose first click closes it, so the
    // second lands on the edit field soon after.
    sincePick_.invalidate();
    auto doubleClick = [this] { User("DblClick", [this] { combo_.UserDblClick(); }); };
    new EventHook(w->lineEdit(), [this, doubleClick](QEvent* e) {
      if (e->type() == QEvent::MouseButtonDblClick) {
        doubleClick();
        return true;
      }
      if (e->type() == QEvent::MouseButtonPress && sincePick_.isValid() &&
          sincePick_.elapsed() <= QApplication::doubleClickInterval()) {
        sincePick_.invalidate();
        doubleClick();
        return true;
      }
      return false;
    });
    new EventHook(w->view()->viewport(), [this, doubleClick](QEvent* e) {
      if (e->type() == QEvent::MouseButtonDblClick) {
        doubleClick();
        return true;
      }
      if (e->type() == QEvent::MouseButtonRelease) sincePick_.start();
      return false;
    });
  }
  void Sync(Property p, int index) override {
    auto* w = Combo();
    QSignalBlocker block(w);
    auto mirror = Mirror();
    switch (p) {
      case Property::ItemAdded:
        w->insertItem(index, ToQString(combo_.List(index)));
        break;
      case Property::ItemRemoved:
        w->removeItem(index);
        break;
      case Property::ItemsCleared:
        w->clear();
        break;
      default:
        break;
    }
    SyncSelection();
  }
  void SyncAll() override {
    auto* w = Combo();
    QSignalBlocker block(w);
    auto mirror = Mirror();
    w->clear();
    for (Integer i = 0; i < combo_.ListCount(); ++i) w->addItem(ToQString(combo_.List(i)));
    SyncSelection();
  }

  // A style that finds the box lower than it wants draws it flat, without its arrow; the box
  // grows around its middle towards what the style wants, by a few pixels at most, so that it
  // stays clear of its neighbours.
  int MinimumHeight() const override {
    return std::min(widget_->sizeHint().height(), Pixels(control_->Height()) + 8);
  }

 private:
  QComboBox* Combo() const { return static_cast<QComboBox*>(widget_); }
  void SyncSelection() {
    auto* w = Combo();
    if (w->currentIndex() != combo_.ListIndex()) w->setCurrentIndex(combo_.ListIndex());
    QString text = ToQString(combo_.GetText());
    if (w->currentText() != text) w->setEditText(text);
  }
  ComboBox& combo_;
  QElapsedTimer sincePick_;
};

}  // namespace

std::unique_ptr<Binding> MakeComboBoxBinding(ComboBox& c, QWidget* parent) {
  return std::make_unique<ComboBoxBinding>(c, parent);
}

QAccessibleInterface* AccessibleOfComboBox(QObject* object) {
  if (auto* list = dynamic_cast<ListWidget*>(object)) return new ListAccessible(list);
  return nullptr;
}
