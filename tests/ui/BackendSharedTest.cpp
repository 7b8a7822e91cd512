// What both backends take from the controls model instead of writing it twice: the binding's
// contract with its control, and the one window per form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "tests/support/RecordingDesktop.h"
#include "ui/controls/AppendedText.h"
#include "ui/controls/ControlBinding.h"
#include "ui/controls/Form.h"
#include "ui/controls/FormWindows.h"
#include "ui/controls/MenuItem.h"
#include "ui/controls/TextBox.h"
#include "ui/controls/TreeBinding.h"
#include "ui/controls/TreeView.h"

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

// A results box's binding that writes what it would show into a log.
class FakeTextBinding : public ControlBinding, public AppendedText {
 public:
  FakeTextBinding(TextBox& box, std::vector<std::string>& log)
      : ControlBinding(box), AppendedText(box), box_(box), log_(log) {}
  void Changed(Property property, int index) override { Sync(property, index); }

 protected:
  void Sync(Property property, int index) override {
    if (property == Property::Appended) {
      if (Queue(index)) log_.push_back(box_.Name() + " queued");
      return;
    }
    SyncAll();
  }
  void SyncAll() override {
    box_.MarkShown();
    log_.push_back(box_.Name() + " all " + ToUtf8(box_.GetTextRef()));
  }
  bool Showing() const override { return BoundControl() != nullptr; }
  void ShowFrom(const Text& text, size_t from) override {
    log_.push_back(box_.Name() + " adds " + ToUtf8(text.substr(from)));
  }

 private:
  TextBox& box_;
  std::vector<std::string>& log_;
};

// A menu item's binding that logs the changes it is told of.
class FakeMenuBinding : public MenuBinding {
 public:
  FakeMenuBinding(MenuItem& item, std::vector<std::string>& log) : MenuBinding(item), log_(log) {
    Bind();
  }
  void Changed(MenuProperty property) override {
    log_.push_back(item_ ? item_->Name() + " " + std::to_string(static_cast<int>(property))
                         : "changed without an item");
  }
  bool HasItem() const { return item_ != nullptr; }

 private:
  std::vector<std::string>& log_;
};

// A tree view's binding that logs what its widget would do.
class FakeTreeBinding : public ControlBinding, public TreeBinding {
 public:
  explicit FakeTreeBinding(TreeView& tree) : ControlBinding(tree), TreeBinding(tree) {}
  void Changed(Property property, int index) override { Sync(property, index); }
  void ShowAll() { SyncAll(); }
  std::vector<std::string> log;

 protected:
  void Sync(Property property, int) override { SyncTree(property); }
  void SyncAll() override { SyncWholeTree(); }
  void AddNode(Node& node) override { log.push_back("add " + ToUtf8(node.GetText())); }
  void RemoveNodes() override { log.push_back("remove all"); }
  void ShowSelection() override {
    log.push_back(tree_.HasSelection() ? "select " + ToUtf8(tree_.SelectedItem().GetText())
                                       : "no selection");
  }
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

// A form host whose windows log what they are told.
class FakeHost : public FormWindowHost<FakeWindow> {
 public:
  void FormShown(Form& form) override { WindowOf(form); }
  std::vector<std::string> log;

 protected:
  std::unique_ptr<FakeWindow> MakeWindow(Form& form) override {
    log.push_back("made for " + form.Name());
    return std::make_unique<FakeWindow>(FakeWindow{&log});
  }
  void Unloaded() override { log.push_back("looked for windows"); }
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

// The host tells a form's window what it is told of the form, once the window is made; an
// unloaded form's window is withdrawn before the host looks whether any remain.
TEST(BackendShared, TheFormHostPassesWhatItIsToldToTheFormsWindow) {
  FakeHost host;
  Form a("a"), b("b");
  host.FormChanged(a, FormProperty::Size);  // no window yet: nothing to tell
  host.FormShown(a);
  host.FormShown(a);
  host.FormChanged(a, FormProperty::Size);
  host.FormUnloaded(a);
  host.FormUnloaded(b);
  host.FormDestroyed(a);
  host.FormDestroyed(b);
  EXPECT_EQ(host.log,
            (std::vector<std::string>{"made for a", "refresh 1", "withdraw", "looked for windows",
                                      "looked for windows", "form gone"}));
}

// Text appended to a box is shown in one piece at the next flush, whatever was appended until
// then; boxes are shown in the order they were queued, a box that went is not, and a flush with
// nothing waiting shows nothing.
TEST(BackendShared, AppendedTextWaitsForTheNextFlushAndIsShownInOnePiece) {
  RecordingDesktop desktop;
  Form form("f");
  TextBox first(form, "txtFirst"), second(form, "txtSecond"), third(form, "txtThird");
  std::vector<std::string> log;
  FakeTextBinding one(first, log), two(second, log);
  auto three = std::make_unique<FakeTextBinding>(third, log);
  first.SetText(u"a");
  second.AppendText(u"x");
  first.AppendText(u"bc");
  first.AppendText(u"d");
  third.AppendText(u"gone");
  three.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"txtFirst all a", "txtSecond queued", "txtFirst queued",
                                           "txtThird queued"}));
  log.clear();
  FlushAppendedText();
  EXPECT_EQ(log, (std::vector<std::string>{"txtSecond adds x", "txtFirst adds bcd"}));
  log.clear();
  FlushAppendedText();
  EXPECT_TRUE(log.empty());
  // After a flush the next text appended queues the box again.
  first.AppendText(u"e");
  FlushAppendedText();
  EXPECT_EQ(log, (std::vector<std::string>{"txtFirst queued", "txtFirst adds e"}));
}

// A menu binding is its item's view from Bind on; whichever of the two goes first, the other
// forgets it.
TEST(BackendShared, AMenuBindingAndItsItemForgetEachOtherWhicheverGoesFirst) {
  RecordingDesktop desktop;
  Form form("f");
  std::vector<std::string> log;
  auto item = std::make_unique<MenuItem>(form, "mnuOne");
  {
    FakeMenuBinding binding(*item, log);
    EXPECT_EQ(item->View(), &binding);
    item->Enabled(False);
    EXPECT_EQ(log, (std::vector<std::string>{"mnuOne 1"}));
  }
  EXPECT_EQ(item->View(), nullptr);
  item->Checked(True);
  EXPECT_EQ(log.size(), 1u);

  FakeMenuBinding outlived(*item, log);
  item.reset();
  EXPECT_FALSE(outlived.HasItem());
}

// A tree's changes reach its widget as nodes added, all removed and the selection; the whole tree
// as all removed, then each node in the order a widget adds them, then the selection.
TEST(BackendShared, ATreeBindingShowsEachChangeAndTheWholeTreeInTheWidgetsOrder) {
  RecordingDesktop desktop;
  Form form("f");
  TreeView tree(form, "tvDir");
  tree.Add(u"2/", u"first");
  FakeTreeBinding binding(tree);
  Node& child = tree.Add(u"2/", Relationship::Child, u"3/", u"child");
  tree.Add(u"4/", u"second");
  tree.Select(child);
  EXPECT_EQ(binding.log, (std::vector<std::string>{"add child", "add second", "select child"}));
  binding.log.clear();
  binding.ShowAll();
  EXPECT_EQ(binding.log, (std::vector<std::string>{"remove all", "add first", "add child",
                                                   "add second", "select child"}));
  binding.log.clear();
  tree.Clear();
  EXPECT_EQ(binding.log, (std::vector<std::string>{"remove all"}));
}
