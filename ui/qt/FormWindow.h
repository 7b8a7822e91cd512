#pragma once
// The window of one form: its controls' widgets, its menu bar, its caption and size.
#include <QMainWindow>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/controls/Form.h"
#include "ui/controls/MenuItem.h"
#include "ui/qt/Bindings.h"

class FormWindow : public QMainWindow {
 public:
  explicit FormWindow(Form& form);
  ~FormWindow() override;
  Form* BoundForm() const { return form_; }
  void FormGone() { form_ = nullptr; }
  void Refresh(FormProperty property);
  // Hides the window without telling the form (the form unloaded itself, or the program ends).
  void Withdraw();
  // The widget that shows a control (for tests and screenshots).
  QWidget* WidgetOf(const Control& control) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Files and folders dropped from a file manager (text/uri-list) go to the form, wherever over
  // the window they are dropped: the text boxes would take them as text.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  Binding& BindingFor(Control& control);
  void BuildMenus();
  void BuildShortcuts();
  void TakeDrops();
  bool Dropped(QEvent* event);

  Form* form_;
  QWidget* client_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::vector<std::unique_ptr<MenuView>> menuBindings_;
  std::unordered_map<const Control*, Binding*> byControl_;
  bool withdrawing_ = false;
};
