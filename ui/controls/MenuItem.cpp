#include "MenuItem.h"

#include "Form.h"

MenuItem::MenuItem(Form& form, std::string name, MenuItem* parent)
    : name_(std::move(name)), parent_(parent) {
  form.Register(*this);
}
