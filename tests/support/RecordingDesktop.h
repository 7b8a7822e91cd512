/*
 * Stands in for the user and the screen: each override logs its call in one shared event list, and
 * the two dialog calls also keep their full details. A test queues answers before running the
 * code, which takes them from the front, one per dialog. When a queue is empty, a fixed default is
 * returned, so nothing waits for input.
 */
#pragma once
// A desktop for tests: answers message boxes and file dialogs from a script and records what was
// shown, in order.
#include <deque>
#include <string>
#include <vector>

#include "common/Text.h"
#include "runtime/Desktop.h"

struct ShownMessage {
  Text prompt;
  MsgButtons buttons;
  MsgIcon icon;
  Text title;
};

class RecordingDesktop : public Desktop {
 public:
  // As the first member it is constructed before the lists and queues below, and destroyed after
  // them.
  ScopedDesktop installed{this};

  MsgAnswer ShowMessage(const Text& prompt, MsgButtons buttons, MsgIcon icon,
                        const Text& title) override {
    messages.push_back({prompt, buttons, icon, title});
    events.push_back("message: " + ToUtf8(title) + ": " + ToUtf8(prompt));
    // A queued answer is returned as it is, even if the box has no such button.
    if (!answers.empty()) {
      MsgAnswer a = answers.front();
      answers.pop_front();
      return a;
    }
    // Unscripted boxes get the agreeing answer: Yes where the buttons offer it by these two sets,
    // otherwise OK.
    return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgAnswer::Yes
                                                                              : MsgAnswer::OK;
  }
  void SetPointer(Pointer p) override {
    pointer = p;
    events.push_back(p == Pointer::Hourglass ? "pointer: hourglass" : "pointer: default");
  }
  void DoEvents() override { events.push_back("doevents"); }
  FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) override {
    dialogs.push_back(request);
    events.push_back(request.save ? "dialog: save" : "dialog: open");
    if (dialogAnswers.empty()) return {};  // cancelled
    FileDialogAnswer a = dialogAnswers.front();
    dialogAnswers.pop_front();
    return a;
  }
  void EndProgram() override {
    // Control returns to the caller, so code after the call still runs.
    ended = true;
    events.push_back("end");
  }

  // The texts of the messages shown, in order, as UTF-8.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(ToUtf8(m.prompt));
    return out;
  }

  std::vector<ShownMessage> messages;
  std::vector<std::string> events;
  std::vector<FileDialogRequest> dialogs;
  std::deque<MsgAnswer> answers;
  std::deque<FileDialogAnswer> dialogAnswers;
  Pointer pointer = Pointer::Default;
  bool ended = false;
};
