#pragma once
// The one QApplication of a test program that uses widgets.
#include <QApplication>

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "tolva_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt must not be torn down among the static destructors at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
