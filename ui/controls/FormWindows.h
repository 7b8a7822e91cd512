#pragma once
// The windows a backend shows its forms in: one per form, made when the form first needs it and
// gone with the form. A Window has Refresh(FormProperty), Withdraw() (hide it without telling
// the form) and FormGone() (the form is destroyed: forget it).
#include <functional>
#include <memory>
#include <unordered_map>

#include "ui/controls/Form.h"

template <class Window>
class FormWindows {
 public:
  // The form's window; make() makes it the first time.
  template <class Make>
  Window& Of(Form& form, Make make) {
    std::unique_ptr<Window>& window = windows_[&form];
    if (!window) window = make();
    return *window;
  }
  Window* Find(const Form& form) const {
    auto it = windows_.find(&form);
    return it == windows_.end() ? nullptr : it->second.get();
  }

  // What a form host is told, passed on to the form's window when it has one.
  void Changed(const Form& form, FormProperty property) {
    if (Window* window = Find(form)) window->Refresh(property);
  }
  void Unloaded(const Form& form) {
    if (Window* window = Find(form)) window->Withdraw();
  }
  void Destroyed(const Form& form) {
    auto it = windows_.find(&form);
    if (it == windows_.end()) return;
    it->second->FormGone();
    windows_.erase(it);
  }

  // The program ends: every window leaves the screen.
  void WithdrawAll() {
    for (auto& [form, window] : windows_) window->Withdraw();
  }
  bool Any(const std::function<bool(const Window&)>& test) const {
    for (const auto& [form, window] : windows_)
      if (test(*window)) return true;
    return false;
  }
  void Clear() { windows_.clear(); }

 private:
  std::unordered_map<const Form*, std::unique_ptr<Window>> windows_;
};

// The form host of a backend: each shown form gets one window of the backend's (Window, made by
// MakeWindow on first use), and what the host is told goes on to it. A form unloaded withdraws
// its window, then the backend looks whether any window remains (Unloaded).
template <class Window>
class FormWindowHost : public FormHost {
 public:
  // The window of a form, made on first use.
  Window& WindowOf(Form& form) {
    return windows_.Of(form, [this, &form] { return MakeWindow(form); });
  }
  void FormUnloaded(Form& form) override {
    windows_.Unloaded(form);
    Unloaded();
  }
  void FormChanged(Form& form, FormProperty property) override { windows_.Changed(form, property); }
  void FormDestroyed(Form& form) override { windows_.Destroyed(form); }

 protected:
  virtual std::unique_ptr<Window> MakeWindow(Form& form) = 0;
  // After a form's window was withdrawn.
  virtual void Unloaded() {}

  FormWindows<Window> windows_;
};
