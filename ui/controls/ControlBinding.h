#pragma once
// What a backend's binding of a control does apart from its toolkit. It is the control's view
// while both live. A user's action runs through User: under the guard, named after the event,
// and followed by AfterUser, which shows the control's state again (the widget may have changed
// itself). A change of the control reaches Sync, and SyncAll puts its whole state into the
// widget. While the binding puts state into its widget it mirrors (Mirror()): what the widget
// reports meanwhile is the binding's own echo, never the user's action.
#include <functional>

#include "ui/controls/Control.h"

class ControlBinding : public ControlView {
 public:
  explicit ControlBinding(Control& control);
  ~ControlBinding() override;
  ControlBinding(const ControlBinding&) = delete;
  ControlBinding& operator=(const ControlBinding&) = delete;

  void Detached() override { control_ = nullptr; }
  Control* BoundControl() const { return control_; }

  // Sets the binding's mirroring while it lives, and puts back what was there before, so that a
  // mirror inside a mirror leaves the outer one in force.
  class MirrorGuard {
   public:
    explicit MirrorGuard(bool& mirroring) : mirroring_(mirroring), was_(mirroring) {
      mirroring = true;
    }
    ~MirrorGuard() { mirroring_ = was_; }
    MirrorGuard(const MirrorGuard&) = delete;
    MirrorGuard& operator=(const MirrorGuard&) = delete;

   private:
    bool& mirroring_;
    bool was_;
  };

 protected:
  // Runs a user action on the control through the guard, then mirrors the control again.
  void User(const char* event, const std::function<void()>& action);
  virtual void Sync(Property property, int index) = 0;
  virtual void SyncAll() = 0;
  virtual void AfterUser() { SyncAll(); }

  [[nodiscard]] MirrorGuard Mirror() { return MirrorGuard(mirroring_); }
  bool Mirroring() const { return mirroring_; }
  // Stops being the control's view (before the binding takes its widget down).
  void Unbind();

  Control* control_;

 private:
  bool mirroring_ = false;
};
