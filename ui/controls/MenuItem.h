#pragma once
// A menu item: a caption with "&" before its access key, and a click. Items without a parent are
// the menu bar's menus.
#include <string>

#include "Control.h"

class MenuItem {
 public:
  MenuItem(Form& form, std::string name, MenuItem* parent = nullptr);
  const std::string& Name() const { return name_; }
  MenuItem* Parent() const { return parent_; }
  const Text& Caption() const { return caption_; }
  void Caption(const Text& caption) { caption_ = caption; }
  Boolean Enabled() const { return enabled_; }
  void Enabled(Boolean v) { enabled_ = v; }
  void UserClick() {
    if (OnClick) OnClick();
  }
  Handler OnClick;

 private:
  std::string name_;
  MenuItem* parent_;
  Text caption_;
  Boolean enabled_ = True;
};
