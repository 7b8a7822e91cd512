#pragma once
// One binding per control object: it makes the widget, mirrors the object's state into it and
// forwards the user's actions to the object. The widgets decide nothing.
#include <QWidget>
#include <memory>

#include "Control.h"
#include "ControlBinding.h"

class Binding : public ControlBinding {
 public:
  Binding(Control& control, QWidget* widget);
  void Changed(Property property, int index) override;

  QWidget* Widget() const { return widget_; }
  // Where the controls that this one holds go (a frame, a tab's page).
  virtual QWidget* ChildArea(int /*tab*/) { return widget_; }
  // Puts the whole state of the control into the widget.
  void Refresh();
  // Ctrl+Tab, Ctrl+PgDn and the like: a tab container selects the next (or the previous) tab as
  // a click on it would; false for other kinds.
  virtual bool CycleTab(bool /*back*/) { return false; }

 protected:
  // The size the widget needs beyond its place to show its caption in full.
  virtual int MinimumHeight() const { return 0; }
  virtual int MinimumWidth() const { return 0; }
  QWidget* widget_;

 private:
  void Place();
  // Gives the widget the control's accessible name and description.
  void Describe();
};

// Makes the binding and widget for a control; the widget goes into parent.
std::unique_ptr<Binding> Bind(Control& control, QWidget* parent);

// Shows every text appended to a results box since the last time; DoEvents calls it.
void FlushAppendedText();
