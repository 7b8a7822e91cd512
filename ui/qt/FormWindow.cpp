#include "ui/qt/FormWindow.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>
#include <algorithm>

#include "common/Text.h"
#include "runtime/Desktop.h"
#include "ui/controls/CommandButton.h"
#include "ui/controls/Guard.h"
#include "ui/controls/MenuItem.h"
#include "ui/qt/QtText.h"

FormWindow::FormWindow(Form& form) : form_(&form), client_(new QWidget(this)) {
  setCentralWidget(client_);
  for (Control* c : form.Controls()) BindingFor(*c);
  BuildMenus();
  BuildShortcuts();
  TakeDrops();
  for (FormProperty p : {FormProperty::BackColor, FormProperty::Size, FormProperty::Border,
                         FormProperty::Place, FormProperty::Caption})
    Refresh(p);
  adjustSize();
}

FormWindow::~FormWindow() { bindings_.clear(); }

Binding& FormWindow::BindingFor(Control& control) {
  auto it = byControl_.find(&control);
  if (it != byControl_.end()) return *it->second;
  QWidget* parent = client_;
  if (Control* container = control.Container())
    parent = BindingFor(*container).ChildArea(control.ContainerTab());
  std::unique_ptr<Binding> b = Bind(control, parent);
  Binding* raw = b.get();
  bindings_.push_back(std::move(b));
  byControl_[&control] = raw;
  return *raw;
}

QWidget* FormWindow::WidgetOf(const Control& control) const {
  auto it = byControl_.find(&control);
  return it == byControl_.end() ? nullptr : it->second->Widget();
}

namespace {
// Mirrors a menu item into its action (a command) or its menu's action (a menu).
class MenuActionBinding : public MenuBinding {
 public:
  MenuActionBinding(MenuItem& item, QAction* action) : MenuBinding(item), action_(action) {
    Bind();
    for (MenuProperty p : {MenuProperty::Caption, MenuProperty::Enabled, MenuProperty::Checked,
                           MenuProperty::Visible})
      Changed(p);
  }
  void Changed(MenuProperty property) override {
    if (!item_) return;
    switch (property) {
      case MenuProperty::Caption:
        action_->setText(ToQString(item_->Caption()));
        break;
      case MenuProperty::Enabled:
        action_->setEnabled(item_->Enabled());
        break;
      case MenuProperty::Checked:
        action_->setCheckable(item_->Checked());
        action_->setChecked(item_->Checked());
        break;
      case MenuProperty::Visible:
        action_->setVisible(item_->Visible());
        break;
    }
  }

 private:
  QAction* action_;
};
}  // namespace

void FormWindow::BuildMenus() {
  std::unordered_map<const MenuItem*, QMenu*> menus;
  auto hasChildren = [&](const MenuItem* item) {
    return std::any_of(form_->MenuItems().begin(), form_->MenuItems().end(),
                       [&](const MenuItem* m) { return m->Parent() == item; });
  };
  for (MenuItem* item : form_->MenuItems()) {
    if (hasChildren(item)) {
      QMenu* menu = item->Parent() ? menus.at(item->Parent())->addMenu(QString())
                                   : menuBar()->addMenu(QString());
      menus[item] = menu;
      menuBindings_.push_back(std::make_unique<MenuActionBinding>(*item, menu->menuAction()));
      continue;
    }
    QAction* action = item->Parent() ? menus.at(item->Parent())->addAction(QString())
                                     : menuBar()->addAction(QString());
    menuBindings_.push_back(std::make_unique<MenuActionBinding>(*item, action));
    connect(action, &QAction::triggered, this, [item] {
      Guarded(FromUtf8(item->Name() + "_Click()"), [item] { item->UserClick(); });
    });
  }
}

void FormWindow::BuildShortcuts() {
  auto add = [this](const QKeySequence& key, bool cancel) {
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, this, [this, cancel] {
      if (!form_) return;
      CommandButton* button = cancel ? form_->CancelButton() : form_->DefaultButton();
      if (!button) return;
      Guarded(FromUtf8(button->Name() + "_Click()"), [button] { button->UserClick(); });
    });
  };
  if (form_->DefaultButton()) {
    add(QKeySequence(Qt::Key_Return), false);
    add(QKeySequence(Qt::Key_Enter), false);
  }
  if (form_->CancelButton()) add(QKeySequence(Qt::Key_Escape), true);

  // The keys that switch tabs work wherever the focus is in the window, a text box included.
  const std::pair<QKeyCombination, bool> tabKeys[] = {
      {Qt::CTRL | Qt::Key_Tab, false},
      {Qt::CTRL | Qt::Key_PageDown, false},
      {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, true},
      {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, true},
      {Qt::CTRL | Qt::Key_PageUp, true},
  };
  for (const auto& [key, back] : tabKeys) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    connect(shortcut, &QShortcut::activated, this, [this, back = back] {
      if (!form_) return;
      for (auto& b : bindings_)
        if (b->CycleTab(back)) return;
    });
  }
}

void FormWindow::TakeDrops() {
  if (!form_->AcceptsDrops()) return;
  setAcceptDrops(true);
  for (QWidget* w : findChildren<QWidget*>())
    if (w->acceptDrops()) w->installEventFilter(this);
}

namespace {
// The local files a drag carries, in its order; none when it carries no file.
QList<QUrl> LocalFiles(const QMimeData* data) {
  QList<QUrl> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.push_back(url);
  return files;
}
}  // namespace

bool FormWindow::Dropped(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (LocalFiles(drag->mimeData()).isEmpty()) return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QList<QUrl> files = LocalFiles(drop->mimeData());
      if (files.isEmpty() || !form_) return false;
      drop->acceptProposedAction();
      std::vector<Text> names;
      for (const QUrl& url : files) names.push_back(FromQString(url.toLocalFile()));
      Form* form = form_;
      Guarded(FromUtf8(form->Name() + "_OLEDragDrop()"), [form, &names] { form->UserDrop(names); });
      return true;
    }
    default:
      return false;
  }
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  if (form_ && Dropped(event)) return true;
  return QMainWindow::eventFilter(watched, event);
}

void FormWindow::dragEnterEvent(QDragEnterEvent* event) { Dropped(event); }
void FormWindow::dragMoveEvent(QDragMoveEvent* event) { Dropped(event); }
void FormWindow::dropEvent(QDropEvent* event) { Dropped(event); }

void FormWindow::Refresh(FormProperty property) {
  if (!form_) return;
  switch (property) {
    case FormProperty::Caption:
      setWindowTitle(ToQString(form_->Caption()));
      break;
    case FormProperty::Place:
      if (form_->Left() >= 0 && form_->Top() >= 0)
        move(Pixels(form_->Left()), Pixels(form_->Top()));
      break;
    case FormProperty::BackColor: {
      Color c = form_->BackColor();
      QPalette p = client_->palette();
      if (c != kDefaultColor)
        SetFixedBackground(p, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), false);
      else
        p = palette();
      client_->setPalette(p);
      client_->setAutoFillBackground(c != kDefaultColor);
      break;
    }
    case FormProperty::Size: {
      // The client area holds every control; the form's outer size less a thin frame is the
      // least.
      int width = Pixels(form_->Width()) - 2, height = Pixels(form_->Height()) - 2;
      for (Control* c : form_->Controls()) {
        if (c->Container()) continue;
        width = std::max(width, Pixels(c->Left() + c->Width()));
        height = std::max(height, Pixels(c->Top() + c->Height()) + 1);
      }
      client_->setMinimumSize(width, height);
      break;
    }
    case FormProperty::Border: {
      bool visible = isVisible();
      if (form_->BorderStyle() == FormBorder::FixedDialog) {
        // A tool window is the kind the taskbar leaves out.
        setWindowFlags((form_->ShowInTaskbar() ? Qt::Dialog : Qt::Tool) |
                       Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
        layout()->setSizeConstraint(QLayout::SetFixedSize);
      } else {
        setWindowFlags(Qt::Window);
        layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
      }
      if (visible) show();
      break;
    }
  }
}

void FormWindow::Withdraw() {
  withdrawing_ = true;
  close();
  withdrawing_ = false;
}

void FormWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  if (withdrawing_ || ProgramHasEnded() || !form_) return;
  Form* form = form_;
  Guarded(FromUtf8(form->Name() + "_Unload()"), [form] { form->UserClose(); });
}
