#pragma once
// A container with tabs; the controls of each tab are shown while it is selected.
#include <vector>

#include "ui/controls/Control.h"

class TabContainer : public Control {
 public:
  // The number of tabs is fixed when the container is made.
  TabContainer(Form& form, std::string name, int tabs = 2)
      : Control(form, std::move(name)), captions_(tabs) {}
  void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
  int Tabs() const { return static_cast<int>(captions_.size()); }
  const Text& TabCaption(int tab) const { return captions_.at(tab); }
  void TabCaption(int tab, const Text& caption) {
    captions_.at(tab) = caption;
    Notify(Property::Tabs);
  }
  int Tab() const { return tab_; }
  // Selecting another tab raises Click.
  void Tab(int tab);
  void UserSelectTab(int tab) { Tab(tab); }
  Handler OnClick;

 private:
  std::vector<Text> captions_;
  int tab_ = 0;
};
