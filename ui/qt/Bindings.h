#pragma once
// One binding per control object: it makes the widget, mirrors the object's state into it and
// forwards the user's actions to the object. The widgets decide nothing.
#include <QWidget>
#include <memory>
#include <vector>

#include "ui/controls/Control.h"
#include "ui/controls/ControlBinding.h"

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
  // The pixels a caption's control needs besides the caption itself (a check box's indicator, a
  // button's frame); -1 for kinds whose font is not fitted to their caption.
  virtual int CaptionOverhead() const { return -1; }
  // The captions the font is fitted to: the control's own, or those of its group.
  virtual std::vector<const Text*> FittedCaptions() const;
  QWidget* widget_;

 private:
  void Place();
  // Gives the widget the control's accessible name and description.
  void Describe();
  // Gives the widget the control's font, fitted to its caption, and places it again.
  void ApplyFont();
};

// A control or window with a background colour of its own keeps its texts readable on it under
// any theme: they are drawn black (grey while disabled) on a light colour and white on a dark
// one, instead of in the theme's text colours, which a dark theme makes pale. With boxes, the
// background of text boxes (and their text) is set too; without, a window's boxes, buttons and
// lists keep the theme's colours, which go together.
void SetFixedBackground(QPalette& palette, const QColor& background, bool boxes);

// Makes the binding and widget for a control; the widget goes into parent.
std::unique_ptr<Binding> Bind(Control& control, QWidget* parent);
