#pragma once
// A fixture with the main window shown and active under Qt, its message boxes answered by a
// recorder.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "runtime/basGlobal.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/TestApplication.h"
#include "ui/frmTolva.h"
#include "ui/qt/FormWindow.h"
#include "ui/qt/QtDesktop.h"

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    App();
    ResetProgramEnded();
    ResetGlobalBehavior();
    qt = std::make_unique<QtDesktop>();
    recorder = std::make_unique<RecordingDesktop>();  // answers the message boxes
    form = std::make_unique<frmTolva>();
    form->Show();
    window = &qt->WindowOf(*form);
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  }
  ~MainWindowTest() override {
    form.reset();
    recorder.reset();
    qt.reset();
    ResetProgramEnded();
  }
  template <class W>
  W* Widget(const Control& c) {
    return qobject_cast<W*>(window->WidgetOf(c));
  }

  std::unique_ptr<QtDesktop> qt;
  std::unique_ptr<RecordingDesktop> recorder;
  std::unique_ptr<frmTolva> form;
  FormWindow* window = nullptr;
};
