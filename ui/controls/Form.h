#pragma once
// A form: a window with a caption, a size, a background, its controls and menu, a load event
// that runs once before anything else uses it, modeless showing and unloading.
#include <functional>
#include <string>
#include <vector>

#include "common/Types.h"
#include "ui/controls/Control.h"

class MenuItem;
class Form;
class CommandButton;

// What changed in a form, so that its window refreshes just that.
enum class FormProperty {
  Caption,
  Size,
  Place,
  BackColor,
  Border,  // border style or taskbar presence
};

// Whoever puts forms on the screen (a backend); without one, forms live only as objects.
class FormHost {
 public:
  virtual ~FormHost() = default;
  virtual void FormShown(Form& form) = 0;
  virtual void FormUnloaded(Form& form) = 0;
  virtual void FormChanged(Form& form, FormProperty property) = 0;
  virtual void FormDestroyed(Form& form) = 0;
};
FormHost* TheFormHost();
void SetFormHost(FormHost* host);

enum class FormBorder { Sizable, FixedDialog };

class Form {
 public:
  explicit Form(std::string name);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const { return name_; }

  const Text& Caption() const { return caption_; }
  void Caption(const Text& caption);
  // The outer size in twips; Left and Top are -1 while the system chooses the place.
  void Size(Long width, Long height);
  Long Width() const { return width_; }
  Long Height() const { return height_; }
  void Place(Long left, Long top);
  Long Left() const { return left_; }
  Long Top() const { return top_; }
  Color BackColor() const { return backColor_; }
  void BackColor(Color color);
  FormBorder BorderStyle() const { return border_; }
  void BorderStyle(FormBorder border);
  Boolean ShowInTaskbar() const { return showInTaskbar_; }
  void ShowInTaskbar(Boolean show);

  // Runs the load event unless the form is loaded already. Errors of the event pass to the
  // caller.
  void Load();
  bool Loaded() const { return loaded_; }
  // Loads the form if needed and shows it without waiting for it to close.
  void Show();
  Boolean Visible() const { return visible_; }
  // Hides the form and forgets that it was loaded; the next Show loads it again.
  void Unload();
  // The user closed the window with its close box.
  void UserClose() { Unload(); }

  Handler OnLoad;
  Handler OnUnload;
  // Files and folders dropped on the window from the file manager, in the order given. A form
  // without this handler takes no drops.
  std::function<void(const std::vector<Text>& names)> OnOLEDragDrop;
  bool AcceptsDrops() const { return static_cast<bool>(OnOLEDragDrop); }
  void UserDrop(const std::vector<Text>& names) {
    if (OnOLEDragDrop) OnOLEDragDrop(names);
  }

  // The buttons that Enter and Esc click anywhere in the form (nullptr: none).
  CommandButton* DefaultButton() const { return defaultButton_; }
  CommandButton* CancelButton() const { return cancelButton_; }
  // For CommandButton: makes button the one (or, with nullptr, clears it if it was that one).
  void DefaultButton(CommandButton* button, CommandButton* was);
  void CancelButton(CommandButton* button, CommandButton* was);

  // Every control and menu item of the form, in the order they were made.
  const std::vector<Control*>& Controls() const { return controls_; }
  const std::vector<MenuItem*>& MenuItems() const { return menuItems_; }
  void Register(Control& control) { controls_.push_back(&control); }
  void Register(MenuItem& item) { menuItems_.push_back(&item); }

 private:
  void Changed(FormProperty property);

  std::string name_;
  Text caption_;
  Long width_ = 4800, height_ = 3600;
  Long left_ = -1, top_ = -1;
  Color backColor_ = kDefaultColor;
  FormBorder border_ = FormBorder::Sizable;
  Boolean showInTaskbar_ = True;
  bool loaded_ = false;
  Boolean visible_ = False;
  CommandButton* defaultButton_ = nullptr;
  CommandButton* cancelButton_ = nullptr;
  std::vector<Control*> controls_;
  std::vector<MenuItem*> menuItems_;
};
