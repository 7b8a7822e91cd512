// What both backends take from the controls model instead of writing it twice: the binding's
// contract with its control, and the one window per form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/RuntimeError.h"
#include "tests/support/RecordingDesktop.h"
#include "ui/controls/ControlBinding.h"
#include "ui/controls/Form.h"
#include "ui/controls/FormWindows.h"
#include "ui/controls/TextBox.h"

namespace {

// Smallest concrete binding: it writes down which hooks the base class calls, so a test can
// compare both the calls and their order.
class FakeBinding : public ControlBinding {
 public:
  explicit FakeBinding(TextBox& box) : ControlBinding(box), box_(box) {}
  void Changed(Property, int) override {
    log.push_back(Mirroring() ? "changed while mirroring" : "changed");
  }
  // box_ dangles once the text box is destroyed. It is touched only inside the action, which User
  // must not run after the control has gone.
  void Type(const Text& text) {
    User("Change", [this, text] { box_.UserType(text); });
  }
  // A mirror inside a mirror: the outer one stays in force when the inner one ends.
  void MirrorTwice() {
    auto outer = Mirror();
    { auto inner = Mirror(); }
    log.push_back(Mirroring() ? "still mirroring" : "mirroring ended early");
  }
  bool NowMirroring() const { return Mirroring(); }
  std::vector<std::string> log;

 protected:
  void Sync(Property, int) override {}
  void SyncAll() override { log.push_back("sync all"); }

 private:
  TextBox& box_;
};

// Offers the members that FormWindows calls on a window. The log belongs to the test and is
// declared before the windows, so it outlives them.
struct FakeWindow {
  std::vector<std::string>* log;
  void Refresh(FormProperty property) {
    log->push_back("refresh " + std::to_string(static_cast<int>(property)));
  }
  void Withdraw() { log->push_back("withdraw"); }
  void FormGone() { log->push_back("form gone"); }
};

}  // namespace

TEST(BackendShared, ABindingRunsTheUsersActionUnderTheGuardAndShowsTheControlAgain) {
  RecordingDesktop desktop;
  Form form("f");
  auto box = std::make_unique<TextBox>(form, "txtBox");
  FakeBinding binding(*box);
  EXPECT_EQ(box->View(), &binding);

  // The handler fails on purpose. The typed text must stay, and the report must name the event,
  // built from the control name and the "Change" given to User.
  box->OnChange = [] { Raise(Err::Overflow); };
  binding.Type(u"a");
  EXPECT_EQ(box->GetText(), u"a");
  // Plain "changed" shows that a user's action does not count as mirroring. "sync all" follows
  // although the handler failed.
  EXPECT_EQ(binding.log, (std::vector<std::string>{"changed", "sync all"}));
  EXPECT_EQ(desktop.Texts(), (std::vector<std::string>{"txtBox_Change(): Error 6, Overflow"}));

  binding.log.clear();
  binding.MirrorTwice();
  EXPECT_FALSE(binding.NowMirroring());
  EXPECT_EQ(binding.log, (std::vector<std::string>{"still mirroring"}));

  // The control goes first: the binding forgets it, and a late user action does nothing.
  box.reset();
  EXPECT_EQ(binding.BoundControl(), nullptr);
  binding.log.clear();
  binding.Type(u"b");
  EXPECT_TRUE(binding.log.empty());
}

TEST(BackendShared, ABindingThatGoesFirstLeavesItsControlWithoutAView) {
  Form form("f");
  TextBox box(form, "txtBox");
  { FakeBinding binding(box); }
  EXPECT_EQ(box.View(), nullptr);
  // This would call into the destroyed binding if the binding had not detached itself from the
  // box.
  box.SetText(u"no view to tell");
}

TEST(BackendShared, EachFormHasOneWindowWhichFollowsItUntilTheFormIsDestroyed) {
  std::vector<std::string> log;
  FormWindows<FakeWindow> windows;
  Form a("a"), b("b");
  int made = 0;
  auto make = [&] {
    ++made;
    return std::make_unique<FakeWindow>(FakeWindow{&log});
  };
  FakeWindow& first = windows.Of(a, make);
  EXPECT_EQ(&windows.Of(a, make), &first);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(windows.Find(b), nullptr);

  windows.Changed(a, FormProperty::Size);
  windows.Changed(b, FormProperty::Size);  // no window: nothing to tell
  // Unloading withdraws the window but keeps it for the form, so Any still finds it below.
  // Destroyed is what drops it.
  windows.Unloaded(a);
  windows.Of(b, make);
  EXPECT_TRUE(windows.Any([&](const FakeWindow& w) { return &w == &first; }));
  windows.Destroyed(a);
  EXPECT_EQ(windows.Find(a), nullptr);
  EXPECT_FALSE(windows.Any([&](const FakeWindow& w) { return &w == &first; }));
  windows.WithdrawAll();
  // Window a gives the first three entries: its size change, its unloading and its destruction.
  // The last "withdraw" comes from b, the one window left for WithdrawAll.
  EXPECT_EQ(log, (std::vector<std::string>{"refresh 1", "withdraw", "form gone", "withdraw"}));
}
