#pragma once
// A menu item: a caption with "&" before its access key, and a click. Items without a parent are
// the menu bar's menus.
#include <string>

#include "ui/controls/Control.h"

enum class MenuProperty { Caption, Enabled, Checked, Visible };

// The toolkit side of a menu item.
class MenuView {
 public:
  virtual ~MenuView() = default;
  virtual void Changed(MenuProperty property) = 0;
  // The menu item is being destroyed; the view must not use it any more.
  virtual void Detached() {}
};

class MenuItem {
 public:
  MenuItem(Form& form, std::string name, MenuItem* parent = nullptr);
  ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  const std::string& Name() const { return name_; }
  MenuItem* Parent() const { return parent_; }
  const Text& Caption() const { return caption_; }
  void Caption(const Text& caption);
  Boolean Enabled() const { return enabled_; }
  void Enabled(Boolean v);
  Boolean Checked() const { return checked_; }
  void Checked(Boolean v);
  Boolean Visible() const { return visible_; }
  void Visible(Boolean v);
  void UserClick() {
    if (OnClick) OnClick();
  }
  Handler OnClick;

  void Attach(MenuView* view) { view_ = view; }
  MenuView* View() const { return view_; }

 private:
  void Notify(MenuProperty property) {
    if (view_) view_->Changed(property);
  }

  std::string name_;
  MenuItem* parent_;
  Text caption_;
  Boolean enabled_ = True;
  Boolean checked_ = False;
  Boolean visible_ = True;
  MenuView* view_ = nullptr;
};

// What a backend's binding of a menu item does apart from its toolkit: it is the item's view from
// Bind (which the binding calls once its entry is made) while both live, and forgets the item
// that goes first.
class MenuBinding : public MenuView {
 public:
  explicit MenuBinding(MenuItem& item) : item_(&item) {}
  ~MenuBinding() override {
    if (item_ && item_->View() == this) item_->Attach(nullptr);
  }
  MenuBinding(const MenuBinding&) = delete;
  MenuBinding& operator=(const MenuBinding&) = delete;
  void Detached() override { item_ = nullptr; }

 protected:
  void Bind() { item_->Attach(this); }
  // The item while it lives, else nullptr.
  MenuItem* item_;
};
