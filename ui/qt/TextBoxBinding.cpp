#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "common/Text.h"
#include "ui/controls/AppendedText.h"
#include "ui/controls/TextBox.h"
#include "ui/qt/BindingKit.h"
#include "ui/qt/QtText.h"

namespace {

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

std::unique_ptr<Binding> MakeTextBoxBinding(TextBox& c, QWidget* parent) {
  return std::make_unique<TextBoxBinding>(c, parent);
}

QAccessibleInterface* AccessibleOfTextBox(QObject* object) {
  if (auto* edit = dynamic_cast<MultiLineEdit*>(object)) return new MultiLineAccessible(edit);
  return nullptr;
}
