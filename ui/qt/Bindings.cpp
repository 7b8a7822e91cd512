#include "ui/qt/Bindings.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <climits>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "common/Text.h"
#include "ui/controls/Accessible.h"
#include "ui/controls/AppendedText.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/CommandButton.h"
#include "ui/controls/Form.h"
#include "ui/controls/Frame.h"
#include "ui/controls/Label.h"
#include "ui/controls/OptionButton.h"
#include "ui/controls/PictureButton.h"
#include "ui/controls/ProgressBar.h"
#include "ui/controls/TabContainer.h"
#include "ui/controls/TextBox.h"
#include "ui/controls/TreeBinding.h"
#include "ui/controls/TreeView.h"
#include "ui/qt/QtText.h"

namespace {

Qt::Alignment HorizontalAlignment(Alignment a) {
  switch (a) {
    case Alignment::Right:
      return Qt::AlignRight;
    case Alignment::Center:
      return Qt::AlignHCenter;
    default:
      return Qt::AlignLeft;
  }
}

QColor ToQColor(Color c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The colour of the area a control is drawn on: its own, or that of the nearest frame, tab or
// form that has one; kDefaultColor where none has.
Color AreaColor(const Control& c) {
  for (const Control* area = &c; area; area = area->Container())
    if (area->BackColor() != kDefaultColor) return area->BackColor();
  return c.Owner().BackColor();
}

// A caption drawn straight on a fixed background, with whatever the control draws beside it (a
// check box's box, an option button's circle), stays readable under any style and theme: the
// styles draw such captions in the window's or the boxes' text colour, and the box with its mark
// in the boxes' colours, so the captions and the marks take the background's readable colour and
// the boxes the opposite one (white boxes with black marks on the light grey, as on Windows).
void FollowArea(QWidget* widget, const Control& c) {
  Color back = AreaColor(c);
  if (back == kDefaultColor) return;
  QPalette p = widget->palette();
  SetFixedBackground(p, ToQColor(back), false);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    QColor text = p.color(group, QPalette::WindowText);
    p.setColor(group, QPalette::Text, text);
    p.setColor(
        group, QPalette::Base,
        p.color(QPalette::Active, QPalette::WindowText).lightness() < 128 ? Qt::white : Qt::black);
  }
  widget->setPalette(p);
}

// Calls a function for the events of one kind that reach a widget.
class EventHook : public QObject {
 public:
  EventHook(QObject* watched, std::function<bool(QEvent*)> onEvent)
      : QObject(watched), onEvent_(std::move(onEvent)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override { return onEvent_(event); }

 private:
  std::function<bool(QEvent*)> onEvent_;
};

// Focus that leaves because another window became active (a message box, another program) is
// not a loss of focus inside the form.
bool FocusLeftInsideForm(QEvent* event) {
  if (event->type() != QEvent::FocusOut) return false;
  Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// A picture box used as a button: the image at its top left, no frame, no pressed look. It
// takes the focus when clicked, like the other controls, so the control that had the focus
// loses it before the click is handled; while it has the focus it shows the style's focus
// rectangle, and Space or Enter presses it, as any button.
class PictureWidget : public QWidget {
 public:
  explicit PictureWidget(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
  void SetPicture(const QPixmap& pixmap) {
    pixmap_ = pixmap;
    update();
  }
  std::function<void()> clicked;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap_);
    if (!hasFocus()) return;
    // Inside the picture's own border, where it shows.
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
  void focusInEvent(QFocusEvent* e) override {
    QWidget::focusInEvent(e);
    update();
  }
  void focusOutEvent(QFocusEvent* e) override {
    QWidget::focusOutEvent(e);
    update();
  }
  void keyPressEvent(QKeyEvent* e) override {
    bool press =
        e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (!press || e->modifiers() & ~Qt::KeypadModifier) return QWidget::keyPressEvent(e);
    if (!e->isAutoRepeat() && clicked) clicked();
  }
  void mousePressEvent(QMouseEvent* e) override { pressed_ = e->button() == Qt::LeftButton; }
  void mouseReleaseEvent(QMouseEvent* e) override {
    bool click =
        pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click && clicked) clicked();
  }

 private:
  QPixmap pixmap_;
  bool pressed_ = false;
};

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

// The option buttons leave their group to the control objects, so Qt would report them as check
// boxes; and a picture button is a plain widget. Screen readers hear them as the radio buttons
// and push buttons they are, and can press them, as they can press the check boxes and command
// buttons; none of them while it is not shown.
class OptionWidget : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;
};
class CheckWidget : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;
};
class CommandWidget : public QPushButton {
 public:
  using QPushButton::QPushButton;
};

// A control that is not shown offers nothing to press: the user could not press it either.
class PressableAccessible : public QAccessibleWidget {
 public:
  PressableAccessible(QWidget* w, QAccessible::Role role, std::function<void()> press)
      : QAccessibleWidget(w, role), press_(std::move(press)) {}
  QStringList actionNames() const override {
    if (!widget()->isVisible()) return {};
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (!widget()->isVisible()) return;
    if (name == pressAction() && widget()->isEnabled())
      press_();
    else
      QAccessibleWidget::doAction(name);
  }

 private:
  std::function<void()> press_;
};

class ToggleAccessible : public PressableAccessible {
 public:
  ToggleAccessible(QAbstractButton* w, QAccessible::Role role)
      : PressableAccessible(w, role, [w] { w->click(); }) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = static_cast<QAbstractButton*>(widget())->isChecked();
    return s;
  }
};

// The list of files. Qt's own combo box on Linux gives the screen reader its current entry as
// its name; this one keeps its heading for a name, and its entry is its value.
class ListWidget : public QComboBox {
 public:
  using QComboBox::QComboBox;
};

class ListAccessible : public QAccessibleWidget {
 public:
  explicit ListAccessible(ListWidget* w) : QAccessibleWidget(w, QAccessible::ComboBox) {}
  QString text(QAccessible::Text t) const override {
    auto* combo = static_cast<QComboBox*>(widget());
    if (t == QAccessible::Value) return combo->currentText();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override {
    if (!widget()->isVisible()) return {};
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (!widget()->isVisible() || !widget()->isEnabled()) return;
    if (name == showMenuAction())
      static_cast<QComboBox*>(widget())->showPopup();
    else
      QAccessibleWidget::doAction(name);
  }
};

QAccessibleInterface* AccessibleFactory(const QString&, QObject* object);

// MS Sans Serif is a narrow bitmap font; where it is missing, its stand-in is drawn a little
// smaller, so that captions fit the places they were designed for.
double StandInScale(const Text& family) {
  static const bool missing = !QFontDatabase::hasFamily("MS Sans Serif");
  return missing && family == u"MS Sans Serif" ? 0.92 : 1.0;
}

}  // namespace

void SetFixedBackground(QPalette& palette, const QColor& background, bool boxes) {
  bool light = background.lightness() >= 128;
  QColor text = light ? Qt::black : Qt::white;
  QColor disabled = light ? QColor(128, 128, 128) : QColor(160, 160, 160);
  auto set = [&](QPalette::ColorRole back, QPalette::ColorRole fore) {
    palette.setColor(back, background);
    palette.setColor(QPalette::Active, fore, text);
    palette.setColor(QPalette::Inactive, fore, text);
    palette.setColor(QPalette::Disabled, fore, disabled);
  };
  set(QPalette::Window, QPalette::WindowText);
  if (boxes) set(QPalette::Base, QPalette::Text);
}

Binding::Binding(Control& control, QWidget* widget) : ControlBinding(control), widget_(widget) {}

std::vector<const Text*> Binding::FittedCaptions() const {
  auto* captioned = dynamic_cast<const CaptionedControl*>(control_);
  return captioned ? std::vector<const Text*>{&captioned->Caption()} : std::vector<const Text*>{};
}

void Binding::ApplyFont() {
  const Font& f = control_->FontOf();
  QFont font(ToQString(f.name));
  font.setPointSizeF(f.size * StandInScale(f.name));
  font.setBold(f.bold);
  // A stand-in wider than the font the window was laid out with would cut a caption off: the
  // caption is drawn a little smaller instead, down to four fifths of its size, and its control
  // keeps its width.
  // The option buttons of a group share the size their longest caption needs.
  if (int overhead = CaptionOverhead(); overhead >= 0) {
    int room = Pixels(control_->Width()) - overhead;
    auto fits = [&] {
      QFontMetrics metrics(font);
      for (const Text* caption : FittedCaptions())
        if (metrics.horizontalAdvance(ToQString(CaptionAsRead(*caption))) > room) return false;
      return true;
    };
    double size = font.pointSizeF(), least = size * 0.8;
    while (!fits() && size - 0.25 >= least) {
      size -= 0.25;
      font.setPointSizeF(size);
    }
  }
  widget_->setFont(font);
  Place();
}

void Binding::Describe() {
  QString name = ToQString(AccessibleNameOf(*control_));
  widget_->setAccessibleName(name);
  widget_->setAccessibleDescription(ToQString(AccessibleDescriptionOf(*control_)));
  // The edit field of a combo box is a text field of its own to a screen reader.
  if (auto* combo = qobject_cast<QComboBox*>(widget_); combo && combo->lineEdit())
    combo->lineEdit()->setAccessibleName(name);
}

void Binding::Place() {
  QRect r(Pixels(control_->Left()), Pixels(control_->Top()), Pixels(control_->Width()),
          Pixels(control_->Height()));
  // A caption taller than its box grows the box around its middle, so it is not cut.
  int need = MinimumHeight();
  if (need > r.height()) r.adjust(0, -(need - r.height()) / 2, 0, (need - r.height() + 1) / 2);
  r.setWidth(std::max(r.width(), MinimumWidth()));
  // A frame or tab clips what reaches past its edge; the widget stops there instead, so that
  // its scroll bar or border stays whole.
  if (Control* container = control_->Container()) {
    int limit = Pixels(container->Width());
    if (r.right() >= limit && r.left() < limit) r.setRight(limit - 1);
  }
  widget_->setGeometry(r);
}

void Binding::Refresh() {
  SyncAll();
  for (Property p :
       {Property::Font, Property::Place, Property::Enabled, Property::ToolTip, Property::Color})
    Changed(p, -1);
  widget_->setVisible(control_->Visible());
}

void Binding::Changed(Property property, int index) {
  if (!control_) return;
  switch (property) {
    case Property::Place:
      Place();
      break;
    case Property::Visible:
      widget_->setVisible(control_->Visible());
      break;
    case Property::Enabled:
      widget_->setEnabled(control_->Enabled());
      break;
    case Property::Font:
      ApplyFont();
      break;
    case Property::ToolTip:
      widget_->setToolTip(ToQString(control_->ToolTipText()));
      Describe();
      break;
    case Property::Color:
      if (control_->BackColor() != kDefaultColor) {
        QPalette p = widget_->palette();
        SetFixedBackground(p, ToQColor(control_->BackColor()), true);
        widget_->setPalette(p);
        widget_->setAutoFillBackground(true);
      }
      break;
    case Property::Focus:
      widget_->setFocus(Qt::OtherFocusReason);
      break;
    default:
      Sync(property, index);
      if (property == Property::Text) {
        Describe();
        if (CaptionOverhead() >= 0) ApplyFont();
      }
      break;
  }
}

namespace {

class LabelBinding : public Binding {
 public:
  LabelBinding(Label& c, QWidget* parent) : Binding(c, new QLabel(parent)), label_(c) {
    auto* w = static_cast<QLabel*>(widget_);
    w->setTextFormat(Qt::PlainText);
    w->setWordWrap(true);
    w->setAlignment(HorizontalAlignment(c.TextAlignment()) | Qt::AlignTop);
  }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override { static_cast<QLabel*>(widget_)->setText(ToQString(label_.Caption())); }
  // A box lower than one line of its font grows to a line's height.
  int MinimumHeight() const override { return widget_->fontMetrics().height(); }

 private:
  Label& label_;
};

class CommandButtonBinding : public Binding {
 public:
  CommandButtonBinding(CommandButton& c, QWidget* parent)
      : Binding(c, new CommandWidget(parent)), button_(c) {
    auto* w = static_cast<QPushButton*>(widget_);
    w->setAutoDefault(false);
    QObject::connect(w, &QPushButton::clicked, w,
                     [this] { User("Click", [this] { button_.UserClick(); }); });
  }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override {
    static_cast<QPushButton*>(widget_)->setText(ToQString(button_.Caption()));
  }
  int CaptionOverhead() const override {
    QStyle* style = widget_->style();
    return 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget_) +
           style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget_);
  }

 private:
  CommandButton& button_;
};

class FrameBinding : public Binding {
 public:
  FrameBinding(Frame& c, QWidget* parent) : Binding(c, new QGroupBox(parent)), frame_(c) {
    // The caption sits on the top line of the border, as on the system the layout was made on.
    QString sheet =
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 7px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 6px; top: 0px; padding: 0 2px; }";
    // A style sheet gives the frame the application's palette, not the window's: on a fixed
    // background its title takes its readable colour from the sheet. What the frame holds
    // follows the background by its own palette (FollowArea).
    if (Color back = AreaColor(c); back != kDefaultColor) {
      QPalette fixed;
      SetFixedBackground(fixed, ToQColor(back), false);
      sheet += QString("QGroupBox { color: %1; }")
                   .arg(fixed.color(QPalette::Active, QPalette::WindowText).name());
    }
    widget_->setStyleSheet(sheet);
  }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override {
    static_cast<QGroupBox*>(widget_)->setTitle(ToQString(frame_.Caption()));
  }
  // The title stands on the border, 6 pixels in, with 2 pixels either side (the style sheet).
  int CaptionOverhead() const override { return 6 + 2 * 2; }

 private:
  Frame& frame_;
};

// A check box or an option button: a caption and a value that a click changes.
template <class C, class W>
class ToggleBinding : public Binding {
 public:
  ToggleBinding(C& c, QWidget* parent) : Binding(c, new W(parent)), control_(c) {
    auto* w = static_cast<W*>(widget_);
    if constexpr (std::is_base_of_v<QRadioButton, W>)
      w->setAutoExclusive(false);  // the control object keeps its group
    FollowArea(w, c);
    QObject::connect(w, &W::clicked, w,
                     [this] { User("Click", [this] { control_.UserClick(); }); });
  }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override {
    auto* w = static_cast<W*>(widget_);
    QSignalBlocker block(w);
    w->setText(ToQString(control_.Caption()));
    w->setChecked(control_.Value() != 0);
  }
  int MinimumHeight() const override { return widget_->sizeHint().height(); }
  int MinimumWidth() const override { return widget_->sizeHint().width(); }
  std::vector<const Text*> FittedCaptions() const override {
    if constexpr (!std::is_base_of_v<QRadioButton, W>) return Binding::FittedCaptions();
    std::vector<const Text*> captions;
    for (Control* c : control_.Owner().Controls())
      if (auto* option = dynamic_cast<OptionButton*>(c);
          option && option->Container() == control_.Container())
        captions.push_back(&option->Caption());
    return captions;
  }
  // The indicator and the gap after it.
  int CaptionOverhead() const override {
    QStyleOptionButton option;
    option.initFrom(widget_);
    option.rect = QRect(0, 0, 1000, widget_->height());
    QRect contents = widget_->style()->subElementRect(std::is_base_of_v<QRadioButton, W>
                                                          ? QStyle::SE_RadioButtonContents
                                                          : QStyle::SE_CheckBoxContents,
                                                      &option, widget_);
    return 1000 - contents.width();
  }

 private:
  C& control_;
};
using CheckBoxBinding = ToggleBinding<CheckBox, CheckWidget>;
using OptionButtonBinding = ToggleBinding<OptionButton, OptionWidget>;

class PictureButtonBinding : public Binding {
 public:
  PictureButtonBinding(PictureButton& c, QWidget* parent)
      : Binding(c, new PictureWidget(parent)), button_(c) {
    static_cast<PictureWidget*>(widget_)->clicked = [this] {
      User("Click", [this] { button_.UserClick(); });
    };
  }
  void Sync(Property p, int) override {
    if (p == Property::Picture) SyncAll();
  }
  void SyncAll() override {
    const Text& path = button_.Image().path;
    static_cast<PictureWidget*>(widget_)->SetPicture(path.empty() ? QPixmap()
                                                                  : QPixmap(ToQString(path)));
  }

 private:
  PictureButton& button_;
};

class ProgressBarBinding : public Binding {
 public:
  ProgressBarBinding(ProgressBar& c, QWidget* parent)
      : Binding(c, new QProgressBar(parent)), bar_(c) {
    static_cast<QProgressBar*>(widget_)->setTextVisible(false);
  }
  void Sync(Property, int) override { SyncAll(); }
  void SyncAll() override {
    auto* w = static_cast<QProgressBar*>(widget_);
    w->setRange(static_cast<int>(bar_.Min()), static_cast<int>(bar_.Max()));
    w->setValue(static_cast<int>(bar_.Value()));
  }

 private:
  ProgressBar& bar_;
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

// The widget of a multi-line box.
//
// The box's text comes in the control's line ends (CR LF); the document wants its own. Each CR
// is a line end, and so is each LF that no CR comes right before, wherever a piece starts.
// Control characters are shown as their stand-ins (ShownCharacter); the paragraph separator and
// the two characters that the document takes for the edges of a frame would end a block, and
// are shown as a line separator and U+FFFD.
//
// In a box the user cannot change, the lines go into the document's blocks many at a time,
// joined by line separators: a block costs the document far more than a character, and a line
// separator ends the line on the screen just the same (the document's plain text, and what is
// copied from it, gives it back as LF). A block ends after kBlockLines lines, or at the first
// line end once it holds kBlockChars characters, so that laying out the blocks in view stays
// cheap. The edit counts a block that is not laid out yet as one line, for its scroll bar and
// where it scrolls to; each such block is told how many lines it holds instead, after every
// change and wherever the document forgets its layout (a new width or font). A triple click
// selects the line under the mouse, not its block.
class MultiLineEdit : public QPlainTextEdit {
 public:
  static constexpr int kBlockLines = 32;
  static constexpr qsizetype kBlockChars = 4096;

  MultiLineEdit(QWidget* parent, bool locked) : QPlainTextEdit(parent), grouped_(locked) {}

  // Shows text from its character from on, added at the end; all of it, from 0.
  void Show(const Text& text, size_t from) {
    if (from == 0) {
      // Emptied the way the edit empties itself, then filled as if appended to: filling it
      // through the edit would lay out its first block at once, and again to put the cursor
      // there.
      if (!document()->isEmpty()) setPlainText(QString());
      lines_.assign(1, 1);
      chars_ = 0;
    }
    if (from == text.size()) return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(Build(text, from));
    CountLines(static_cast<int>(lines_.size()) - 1 - added_);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QPlainTextEdit::resizeEvent(e);
    CountLines(0);
  }
  void changeEvent(QEvent* e) override {
    QPlainTextEdit::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) CountLines(0);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QPlainTextEdit::mouseDoubleClickEvent(e);
    doubleClicked_.start();
    doubleClickAt_ = e->position().toPoint();
  }
  void mousePressEvent(QMouseEvent* e) override {
    const bool triple = grouped_ && e->button() == Qt::LeftButton && doubleClicked_.isValid() &&
                        doubleClicked_.elapsed() < QApplication::doubleClickInterval() &&
                        (e->position().toPoint() - doubleClickAt_).manhattanLength() <
                            QApplication::startDragDistance();
    doubleClicked_.invalidate();
    if (!triple) return QPlainTextEdit::mousePressEvent(e);
    QTextCursor cursor = cursorForPosition(e->position().toPoint());
    const QString text = cursor.block().text();
    const int at = cursor.positionInBlock();
    const qsizetype start = at > 0 ? text.lastIndexOf(QChar::LineSeparator, at - 1) + 1 : 0;
    const qsizetype end = text.indexOf(QChar::LineSeparator, at);
    const int base = cursor.block().position();
    cursor.setPosition(base + static_cast<int>(start));
    // The line with its end, as a block would be selected.
    if (end >= 0)
      cursor.setPosition(base + static_cast<int>(end) + 1, QTextCursor::KeepAnchor);
    else {
      cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    }
    setTextCursor(cursor);
    e->accept();
  }

 private:
  static bool Plain(char16_t c) {
    return c >= 0x20 && (c < 0x7F || (c > 0x9F && c != 0x2029 && c != 0xFDD0 && c != 0xFDD1));
  }

  // The document's text for text from its character from on, in one pass; lines_ and chars_
  // take in the blocks it ends and begins, added_ says how many it begins.
  QString Build(const Text& text, size_t from) {
    QString out(static_cast<qsizetype>(text.size() - from), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* o = begin;
    qsizetype blockStart = -chars_;  // where the document's last block begins, in out
    added_ = 0;
    const size_t n = text.size();
    for (size_t i = from; i < n;) {
      size_t plain = i;
      for (;;) {
        // Eight printable ASCII characters at a time, then one of any other kind.
        while (plain + 8 <= n) {
          unsigned other = 0;
          for (size_t k = 0; k < 8; ++k) other |= (text[plain + k] - 0x20u) >= 0x5Fu;
          if (other) break;
          plain += 8;
        }
        if (plain == n || !Plain(text[plain])) break;
        ++plain;
      }
      std::copy(text.data() + i, text.data() + plain, o);
      o += plain - i;
      if (plain == n) break;
      i = plain + 1;
      const char16_t c = text[plain];
      if (c != u'\r' && c != u'\n') {
        *o++ = c == 0x2029 ? QChar::LineSeparator : c >= 0xFDD0 ? 0xFFFD : ShownCharacter(c);
        continue;
      }
      if (c == u'\n' && plain > 0 && text[plain - 1] == u'\r') continue;
      const qsizetype at = o - begin;
      if (grouped_ && lines_.back() < kBlockLines && at - blockStart < kBlockChars) {
        *o++ = QChar::LineSeparator;
        ++lines_.back();
        continue;
      }
      *o++ = u'\n';
      lines_.push_back(1);
      ++added_;
      blockStart = at + 1;
    }
    out.truncate(o - begin);
    chars_ = out.size() - blockStart;
    return out;
  }

  // Tells each block from the one numbered first on that is not laid out how many lines it
  // holds, and lets the scroll bar know.
  void CountLines(int first) {
    if (!grouped_) return;
    QTextBlock block = document()->findBlockByNumber(first);
    for (; block.isValid(); block = block.next()) {
      const auto number = static_cast<size_t>(block.blockNumber());
      if (number >= lines_.size()) break;
      if (block.layout() && block.layout()->lineCount() > 0) continue;
      block.setLineCount(lines_[number]);
    }
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
  }

  const bool grouped_;
  std::vector<int> lines_{1};  // the lines of each block
  qsizetype chars_ = 0;        // the characters of the last block
  int added_ = 0;              // the blocks the last piece began
  QElapsedTimer doubleClicked_;
  QPoint doubleClickAt_;
};

// What assistive technology reads of a multi-line box: the plain-text edit's own account, but
// with LF for each line end where its document holds a line separator (MultiLineEdit), so that
// the text is the one the user sees and copies. The offsets are the document's: a line separator
// is one character, as LF is. Line boundaries are the text's own lines.
class MultiLineAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit MultiLineAccessible(MultiLineEdit* edit)
      : QAccessibleWidget(edit, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.multiLine = true;
    s.readOnly = Edit()->isReadOnly();
    s.editable = !s.readOnly;
    s.selectableText = true;
    return s;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return text(0, characterCount());
    return QAccessibleWidget::text(t);
  }

  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    const QTextCursor cursor = Edit()->textCursor();
    if (index != 0 || !cursor.hasSelection()) return;
    *start = cursor.selectionStart();
    *end = cursor.selectionEnd();
  }
  int selectionCount() const override { return Edit()->textCursor().hasSelection() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override {
    QTextCursor cursor = Edit()->textCursor();
    cursor.clearSelection();
    Edit()->setTextCursor(cursor);
  }
  void setSelection(int, int start, int end) override { Edit()->setTextCursor(Span(start, end)); }
  int cursorPosition() const override { return Edit()->textCursor().position(); }
  void setCursorPosition(int position) override { Edit()->setTextCursor(Span(position, position)); }
  QString text(int start, int end) const override {
    QString text = Span(start, end).selectedText();
    return text.replace(QChar::LineSeparator, u'\n').replace(QChar::ParagraphSeparator, u'\n');
  }
  int characterCount() const override { return Edit()->document()->characterCount() - 1; }
  QRect characterRect(int offset) const override {
    QRect r = Edit()->cursorRect(Span(offset, offset));
    const QString c = text(offset, offset + 1);
    r.setWidth(c.isEmpty() ? 0 : Edit()->fontMetrics().horizontalAdvance(c));
    return QRect(Edit()->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = Edit()->viewport()->mapFromGlobal(point);
    if (!Edit()->viewport()->rect().contains(local)) return -1;
    return Edit()->cursorForPosition(local).position();
  }
  void scrollToSubstring(int start, int end) override {
    const QTextCursor kept = Edit()->textCursor();
    Edit()->setTextCursor(Span(end, start));
    Edit()->ensureCursorVisible();
    Edit()->setTextCursor(kept);
  }
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return QString();
  }

 private:
  MultiLineEdit* Edit() const { return static_cast<MultiLineEdit*>(widget()); }
  // The document's characters from start to end, clamped to the text.
  QTextCursor Span(int start, int end) const {
    QTextCursor cursor(Edit()->document());
    const int last = characterCount();
    cursor.setPosition(std::clamp(start, 0, last));
    cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
    return cursor;
  }
};

}  // namespace

class TextBoxBinding : public Binding, public AppendedText {
 public:
  TextBoxBinding(TextBox& c, QWidget* parent)
      : Binding(c, c.MultiLine() ? static_cast<QWidget*>(new MultiLineEdit(parent, c.Locked()))
                                 : static_cast<QWidget*>(new QLineEdit(parent))),
        AppendedText(c),
        box_(c) {
    if (auto* line = Line()) {
      line->setAlignment(HorizontalAlignment(c.TextAlignment()));
      line->setReadOnly(c.Locked());
      line->setFrame(c.Border());
      // Every change that is not the binding's own counts as the user's: typing, and a text
      // that a screen reader sets.
      QObject::connect(line, &QLineEdit::textChanged, line, [this](const QString& text) {
        if (!Mirroring()) User("Change", [this, text] { box_.UserType(FromQString(text)); });
      });
      QObject::connect(line, &QLineEdit::returnPressed, line, [this] {
        if (box_.TakesEnter()) User("KeyPress", [this] { box_.UserPressEnter(); });
      });
    } else {
      auto* edit = Multi();
      edit->setReadOnly(c.Locked());
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      // A box the user cannot change has nothing to undo, and keeping each of the program's
      // changes to undo it costs as much again as making it.
      if (c.Locked()) edit->document()->setUndoRedoEnabled(false);
      // Mouse and keyboard selection and copying stay possible while the box is read-only.
      if (c.Locked())
        edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
      QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] {
        User("Change", [this] { box_.UserType(FromQString(Multi()->toPlainText())); });
      });
    }
    new EventHook(widget_, [this](QEvent* e) {
      if (FocusLeftInsideForm(e)) User("LostFocus", [this] { box_.UserLoseFocus(); });
      // A box that takes Enter gets it before the form's default button.
      if (e->type() == QEvent::ShortcutOverride && control_ && box_.TakesEnter()) {
        int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) e->accept();
      }
      return false;
    });
  }
  // The user's own change is in the widget already; a multi-line box is never rebuilt for it.
  void AfterUser() override {
    if (Line()) SyncAll();
  }

  void Sync(Property p, int index) override {
    if (p == Property::Appended && Multi()) {
      // The first text appended since the box was last shown to its end is shown by the next
      // processing of events at the latest, with whatever follows it until then.
      if (Queue(index)) QTimer::singleShot(0, widget_, [] { FlushAppendedText(); });
      return;
    }
    if (p == Property::Text || p == Property::Appended) SyncAll();
  }
  void SyncAll() override {
    const Text& text = box_.GetTextRef();
    box_.MarkShown();
    if (auto* line = Line()) {
      QString q = ToQString(text);
      auto mirror = Mirror();
      if (line->text() != q) line->setText(q);
      return;
    }
    QSignalBlocker mirror(Multi());
    Multi()->Show(text, 0);
  }

 protected:
  bool Showing() const override { return control_ != nullptr; }
  void ShowFrom(const Text& text, size_t from) override {
    QSignalBlocker mirror(Multi());
    Multi()->Show(text, from);
  }

 private:
  QLineEdit* Line() const { return qobject_cast<QLineEdit*>(widget_); }
  // The only plain-text edit a box makes is its multi-line one.
  MultiLineEdit* Multi() const {
    return static_cast<MultiLineEdit*>(qobject_cast<QPlainTextEdit*>(widget_));
  }
  TextBox& box_;
};

namespace {

class ComboBoxBinding : public Binding {
 public:
  ComboBoxBinding(ComboBox& c, QWidget* parent) : Binding(c, new ListWidget(parent)), combo_(c) {
    auto* w = Combo();
    w->setEditable(true);
    w->setInsertPolicy(QComboBox::NoInsert);
    w->setCompleter(nullptr);
    QObject::connect(w, &QComboBox::activated, w, [this](int index) {
      User("Click", [this, index] { combo_.UserSelect(static_cast<Integer>(index)); });
    });
    QObject::connect(w->lineEdit(), &QLineEdit::textChanged, w, [this](const QString& text) {
      if (!Mirroring()) User("Change", [this, text] { combo_.UserType(FromQString(text)); });
    });
    // A double-click on the edit field; or on the list, whose first click closes it, so the
    // second lands on the edit field soon after.
    sincePick_.invalidate();
    auto doubleClick = [this] { User("DblClick", [this] { combo_.UserDblClick(); }); };
    new EventHook(w->lineEdit(), [this, doubleClick](QEvent* e) {
      if (e->type() == QEvent::MouseButtonDblClick) {
        doubleClick();
        return true;
      }
      if (e->type() == QEvent::MouseButtonPress && sincePick_.isValid() &&
          sincePick_.elapsed() <= QApplication::doubleClickInterval()) {
        sincePick_.invalidate();
        doubleClick();
        return true;
      }
      return false;
    });
    new EventHook(w->view()->viewport(), [this, doubleClick](QEvent* e) {
      if (e->type() == QEvent::MouseButtonDblClick) {
        doubleClick();
        return true;
      }
      if (e->type() == QEvent::MouseButtonRelease) sincePick_.start();
      return false;
    });
  }
  void Sync(Property p, int index) override {
    auto* w = Combo();
    QSignalBlocker block(w);
    auto mirror = Mirror();
    switch (p) {
      case Property::ItemAdded:
        w->insertItem(index, ToQString(combo_.List(index)));
        break;
      case Property::ItemRemoved:
        w->removeItem(index);
        break;
      case Property::ItemsCleared:
        w->clear();
        break;
      default:
        break;
    }
    SyncSelection();
  }
  void SyncAll() override {
    auto* w = Combo();
    QSignalBlocker block(w);
    auto mirror = Mirror();
    w->clear();
    for (Integer i = 0; i < combo_.ListCount(); ++i) w->addItem(ToQString(combo_.List(i)));
    SyncSelection();
  }

  // A style that finds the box lower than it wants draws it flat, without its arrow; the box
  // grows around its middle towards what the style wants, by a few pixels at most, so that it
  // stays clear of its neighbours.
  int MinimumHeight() const override {
    return std::min(widget_->sizeHint().height(), Pixels(control_->Height()) + 8);
  }

 private:
  QComboBox* Combo() const { return static_cast<QComboBox*>(widget_); }
  void SyncSelection() {
    auto* w = Combo();
    if (w->currentIndex() != combo_.ListIndex()) w->setCurrentIndex(combo_.ListIndex());
    QString text = ToQString(combo_.GetText());
    if (w->currentText() != text) w->setEditText(text);
  }
  ComboBox& combo_;
  QElapsedTimer sincePick_;
};

class TreeViewBinding : public Binding, public TreeBinding {
 public:
  TreeViewBinding(TreeView& c, QWidget* parent)
      : Binding(c, new QTreeWidget(parent)), TreeBinding(c) {
    auto* w = Tree();
    w->setHeaderHidden(true);
    w->setColumnCount(1);
    QObject::connect(w, &QTreeWidget::itemClicked, w, [this](QTreeWidgetItem* item) {
      auto it = nodes_.find(item);
      if (it == nodes_.end()) return;
      Node* node = it->second;
      User("NodeClick", [this, node] { tree_.UserNodeClick(*node); });
    });
    QObject::connect(w, &QTreeWidget::itemDoubleClicked, w,
                     [this] { User("DblClick", [this] { tree_.UserDblClick(); }); });
  }
  void Sync(Property p, int) override { SyncTree(p); }
  // A click changes at most the selection: the items, their expanded state and the item that
  // was clicked stay as they are, however many nodes the tree holds.
  void AfterUser() override { ShowSelection(); }
  void SyncAll() override { SyncWholeTree(); }

 private:
  QTreeWidget* Tree() const { return static_cast<QTreeWidget*>(widget_); }
  void RemoveNodes() override {
    Tree()->clear();
    items_.clear();
    nodes_.clear();
  }
  void AddNode(Node& node) override {
    auto* item = new QTreeWidgetItem(QStringList{ToQString(node.GetText())});
    int position = static_cast<int>(node.Position());
    if (node.Parent())
      items_.at(node.Parent())->insertChild(position, item);
    else
      Tree()->insertTopLevelItem(position, item);
    items_[&node] = item;
    nodes_[item] = &node;
  }
  void ShowSelection() override {
    if (!tree_.HasSelection()) return;
    auto it = items_.find(&tree_.SelectedItem());
    if (it != items_.end()) Tree()->setCurrentItem(it->second);
  }
  std::unordered_map<const Node*, QTreeWidgetItem*> items_;
  std::unordered_map<QTreeWidgetItem*, Node*> nodes_;
};

// Makes the binding of each kind of control.
class BindingMaker : public ControlVisitor {
 public:
  explicit BindingMaker(QWidget* parent) : parent_(parent) {}
  void Visit(Label& c) override { Make<LabelBinding>(c); }
  void Visit(TextBox& c) override { Make<TextBoxBinding>(c); }
  void Visit(ComboBox& c) override { Make<ComboBoxBinding>(c); }
  void Visit(CheckBox& c) override { Make<CheckBoxBinding>(c); }
  void Visit(OptionButton& c) override { Make<OptionButtonBinding>(c); }
  void Visit(PictureButton& c) override { Make<PictureButtonBinding>(c); }
  void Visit(CommandButton& c) override { Make<CommandButtonBinding>(c); }
  void Visit(Frame& c) override { Make<FrameBinding>(c); }
  void Visit(TabContainer& c) override { Make<TabContainerBinding>(c); }
  void Visit(ProgressBar& c) override { Make<ProgressBarBinding>(c); }
  void Visit(TreeView& c) override { Make<TreeViewBinding>(c); }
  std::unique_ptr<Binding> made;

 private:
  template <class B, class C>
  void Make(C& c) {
    made = std::make_unique<B>(c, parent_);
  }
  QWidget* parent_;
};

}  // namespace

namespace {
QAccessibleInterface* AccessibleFactory(const QString&, QObject* object) {
  if (auto* option = dynamic_cast<OptionWidget*>(object))
    return new ToggleAccessible(option, QAccessible::RadioButton);
  if (auto* check = dynamic_cast<CheckWidget*>(object))
    return new ToggleAccessible(check, QAccessible::CheckBox);
  if (auto* command = dynamic_cast<CommandWidget*>(object))
    return new PressableAccessible(command, QAccessible::Button, [command] { command->click(); });
  if (auto* list = dynamic_cast<ListWidget*>(object)) return new ListAccessible(list);
  if (auto* edit = dynamic_cast<MultiLineEdit*>(object)) return new MultiLineAccessible(edit);
  if (auto* picture = dynamic_cast<PictureWidget*>(object))
    return new PressableAccessible(picture, QAccessible::Button, [picture] {
      if (picture->clicked) picture->clicked();
    });
  return nullptr;
}
}  // namespace

std::unique_ptr<Binding> Bind(Control& control, QWidget* parent) {
  static const bool factoryInstalled = (QAccessible::installFactory(AccessibleFactory), true);
  (void)factoryInstalled;
  BindingMaker maker(parent);
  control.Accept(maker);
  maker.made->Refresh();
  return std::move(maker.made);
}
