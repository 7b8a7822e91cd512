// Times a search in the window from the click on Go to the painted results, against the same
// search with the results going nowhere (the run alone), and prints the medians in milliseconds.
//   windowbench <search text> <file> [runs]
// Each click empties the box first, as the user's second search does, so what the previous
// results cost to take down is counted too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/Text.h"
#include "common/TextSink.h"
#include "engine/basTolva.h"
#include "engine/clsBehavior.h"
#include "platform/SystemText.h"
#include "runtime/basGlobal.h"
#include "ui/frmTolva.h"

#ifdef _WIN32
#include <windows.h>

#include "ui/win32/FormWindow.h"
#include "ui/win32/Win32Desktop.h"
#else
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>

#include "ui/qt/FormWindow.h"
#include "ui/qt/QtDesktop.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A box that takes the results as they come and keeps nothing, as tolvarun's output does.
class NoBox : public TextSink {
 public:
  Text GetText() const override { return Text(); }
  void SetText(const Text&) override {}
  void AppendText(const Text& text) override { taken += text.size(); }
  void AppendLine(std::string_view bytes, bool) override { taken += bytes.size(); }
  std::size_t taken = 0;
};

#ifndef _WIN32
// Counts the paints of a widget.
class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: windowbench <search text> <file> [runs]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
#ifdef _WIN32
  Win32Desktop desktop;
#else
  QApplication app(argc, argv);
  QtDesktop desktop;
#endif
  platform::InstallSystemText();
  frmTolva& form = MainForm();
  form.Show();
  form.txtTarget.UserType(FromUtf8(argv[1]));
  form.txtFileToSearch.UserType(FromUtf8(argv[2]));
  form.txtFileToSearch.UserLoseFocus();
  form.cbDisplayLineNumbers.Value(1);

#ifdef _WIN32
  HWND results = desktop.WindowOf(form).WindowOf(form.txtResults);
#else
  auto* results =
      qobject_cast<QAbstractScrollArea*>(desktop.WindowOf(form).WidgetOf(form.txtResults));
  PaintCount* painted = new PaintCount(results->viewport());
#endif
  std::vector<double> window, alone;
  Integer matches = 0;
  for (int i = 0; i < runs; ++i) {
    // The click, then what is waiting until the box has painted its new lines.
#ifdef _WIN32
    Clock::time_point start = Clock::now();
    form.picGo.UserClick();
    UpdateWindow(results);
#else
    const int before = painted->paints;
    Clock::time_point start = Clock::now();
    form.picGo.UserClick();
    while (painted->paints == before) QCoreApplication::processEvents();
#endif
    window.push_back(Milliseconds(start));

    NoBox box;
    start = Clock::now();
    matches = Tolva(gBehavior(), &box);
    alone.push_back(Milliseconds(start));
  }
  std::printf("%d matches, %zu characters in the box\n", matches,
              form.txtResults.GetTextRef().size());
  std::printf("click to paint   %8.1f ms (median of %d)\n", Median(window), runs);
  std::printf("the run alone    %8.1f ms\n", Median(alone));
  std::printf("ratio            %8.2f\n", Median(window) / Median(alone));
  return 0;
}
