#include "FormWindow.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QShortcut>
#include <algorithm>

#include "CommandButton.h"
#include "Desktop.h"
#include "Guard.h"
#include "MenuItem.h"
#include "QtText.h"
#include "Text.h"

FormWindow::FormWindow(Form& form) : form_(&form), client_(new QWidget(this)) {
  setCentralWidget(client_);
  if (form.BackColor() != kDefaultColor) {
    QPalette p = client_->palette();
    Color c = form.BackColor();
    p.setColor(QPalette::Window, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    client_->setPalette(p);
    client_->setAutoFillBackground(true);
  }
  for (Control* c : form.Controls()) BindingFor(*c);
  BuildMenus();
  BuildShortcuts();

  // The client area holds every control; the form's outer size less a thin frame is the least.
  int width = Pixels(form.Width()) - 2, height = Pixels(form.Height()) - 2;
  for (Control* c : form.Controls()) {
    if (c->Container()) continue;
    width = std::max(width, Pixels(c->Left() + c->Width()));
    height = std::max(height, Pixels(c->Top() + c->Height()) + 1);
  }
  client_->setMinimumSize(width, height);
  if (form.BorderStyle() == FormBorder::FixedDialog) {
    // A tool window is the kind the taskbar leaves out.
    setWindowFlags((form.ShowInTaskbar() ? Qt::Dialog : Qt::Tool) |
                   Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
  }
  if (form.Left() >= 0 && form.Top() >= 0) move(Pixels(form.Left()), Pixels(form.Top()));
  Refresh();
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

void FormWindow::BuildMenus() {
  std::unordered_map<const MenuItem*, QMenu*> menus;
  auto hasChildren = [&](const MenuItem* item) {
    return std::any_of(form_->MenuItems().begin(), form_->MenuItems().end(),
                       [&](const MenuItem* m) { return m->Parent() == item; });
  };
  for (MenuItem* item : form_->MenuItems()) {
    QString caption = ToQString(item->Caption());
    if (hasChildren(item)) {
      QMenu* menu =
          item->Parent() ? menus.at(item->Parent())->addMenu(caption) : menuBar()->addMenu(caption);
      menu->setEnabled(item->Enabled());
      menus[item] = menu;
      continue;
    }
    QAction* action = item->Parent() ? menus.at(item->Parent())->addAction(caption)
                                     : menuBar()->addAction(caption);
    action->setEnabled(item->Enabled());
    connect(action, &QAction::triggered, this, [item] {
      Guarded(FromUtf8(item->Name() + "_Click()"), [item] { item->UserClick(); });
    });
  }
}

void FormWindow::BuildShortcuts() {
  for (Control* c : form_->Controls()) {
    auto* button = dynamic_cast<CommandButton*>(c);
    if (!button) continue;
    std::vector<QKeySequence> keys;
    if (button->Default()) keys = {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)};
    if (button->Cancel()) keys.push_back(QKeySequence(Qt::Key_Escape));
    for (const QKeySequence& key : keys) {
      auto* shortcut = new QShortcut(key, this);
      connect(shortcut, &QShortcut::activated, this, [button] {
        Guarded(FromUtf8(button->Name() + "_Click()"), [button] { button->UserClick(); });
      });
    }
  }
}

void FormWindow::Refresh() {
  if (form_) setWindowTitle(ToQString(form_->Caption()));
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
