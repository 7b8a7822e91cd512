#include <QFrame>
#include <QTabBar>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <vector>

#include "ui/controls/TabContainer.h"
#include "ui/qt/BindingKit.h"
#include "ui/qt/QtText.h"

namespace {

// A tab container: the tab strip on top, a panel below it, and one page per tab over the whole
// container, so that the controls of a tab are placed relative to the container.
class TabWidget : public QWidget {
 public:
  TabWidget(QWidget* parent, int tabs) : QWidget(parent), bar(new QTabBar(this)) {
    panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    for (int i = 0; i < tabs; ++i) {
      bar->addTab(QString());
      auto* page = new QWidget(this);
      pages.push_back(page);
    }
    bar->setDrawBase(false);
    bar->setExpanding(false);
    bar->raise();
  }
  void Arrange() {
    if (width() <= 0) return;
    // A style's strip taller than the room above the pages' highest controls would cover them;
    // it is kept to that room.
    int room = INT_MAX;
    for (QWidget* page : pages)
      for (QWidget* held : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        room = std::min(room, held->y());
    int barHeight = std::min(bar->sizeHint().height(), room);
    bar->setGeometry(0, 0, width(), barHeight);
    panel->setGeometry(0, barHeight - 1, width(), height() - barHeight + 1);
    for (QWidget* page : pages) page->setGeometry(0, 0, width(), height());
    bar->raise();
  }
  QTabBar* bar;
  QFrame* panel;
  std::vector<QWidget*> pages;

 protected:
  void resizeEvent(QResizeEvent*) override { Arrange(); }
  // By then every control of the pages has its place.
  void showEvent(QShowEvent*) override { Arrange(); }
};

class TabContainerBinding : public Binding {
 public:
  TabContainerBinding(TabContainer& c, QWidget* parent)
      : Binding(c, new TabWidget(parent, c.Tabs())), tabs_(c) {
    auto* w = static_cast<TabWidget*>(widget_);
    // The tab captions are drawn on the window's background; the pages keep the theme's boxes.
    FollowArea(w->bar, c);
    QObject::connect(w->bar, &QTabBar::currentChanged, w,
                     [this](int tab) { User("Click", [this, tab] { tabs_.UserSelectTab(tab); }); });
  }
  bool CycleTab(bool back) override {
    int tabs = tabs_.Tabs();
    if (tabs < 2 || !control_->Enabled()) return false;
    int tab = (tabs_.Tab() + (back ? tabs - 1 : 1)) % tabs;
    User("Click", [this, tab] { tabs_.UserSelectTab(tab); });
    return true;
  }
  QWidget* ChildArea(int tab) override {
    auto& pages = static_cast<TabWidget*>(widget_)->pages;
    return pages.at(std::clamp<size_t>(tab, 0, pages.size() - 1));
  }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override {
    auto* w = static_cast<TabWidget*>(widget_);
    QSignalBlocker block(w->bar);
    for (int i = 0; i < tabs_.Tabs(); ++i) w->bar->setTabText(i, ToQString(tabs_.TabCaption(i)));
    w->bar->setCurrentIndex(tabs_.Tab());
    for (int i = 0; i < static_cast<int>(w->pages.size()); ++i)
      w->pages[i]->setVisible(i == tabs_.Tab());
    w->Arrange();
  }

 private:
  TabContainer& tabs_;
};

}  // namespace

std::unique_ptr<Binding> MakeTabContainerBinding(TabContainer& c, QWidget* parent) {
  return std::make_unique<TabContainerBinding>(c, parent);
}
