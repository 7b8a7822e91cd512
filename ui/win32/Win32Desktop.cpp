#include "ui/win32/Win32Desktop.h"

#include <vector>

#include "common/RuntimeError.h"
#include "ui/controls/AppendedText.h"
#include "ui/win32/Bindings.h"
#include "ui/win32/FormWindow.h"

using namespace win32ui;

namespace {

UINT ButtonsFlag(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OKCancel:
      return MB_OKCANCEL;
    case MsgButtons::YesNo:
      return MB_YESNO;
    case MsgButtons::YesNoCancel:
      return MB_YESNOCANCEL;
    case MsgButtons::RetryCancel:
      return MB_RETRYCANCEL;
    default:
      return MB_OK;
  }
}

UINT IconFlag(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Critical:
      return MB_ICONERROR;
    case MsgIcon::Question:
      return MB_ICONQUESTION;
    case MsgIcon::Exclamation:
      return MB_ICONWARNING;
    case MsgIcon::Information:
      return MB_ICONINFORMATION;
    default:
      return 0;
  }
}

// MessageBoxW returns 0 on failure. The fallback is then the most cautious answer the box could
// have given: No for Yes/No, Cancel where there is a Cancel button, and OK only when that was the
// sole choice.
MsgAnswer Answer(int id, MsgButtons buttons) {
  switch (id) {
    case IDOK:
      return MsgAnswer::OK;
    case IDYES:
      return MsgAnswer::Yes;
    case IDNO:
      return MsgAnswer::No;
    case IDRETRY:
      return MsgAnswer::Retry;
    case IDCANCEL:
      return MsgAnswer::Cancel;
    default:  // the box could not be shown
      return buttons == MsgButtons::OK      ? MsgAnswer::OK
             : buttons == MsgButtons::YesNo ? MsgAnswer::No
                                            : MsgAnswer::Cancel;
  }
}

// The window a dialog belongs to: the active form window, if the program has one.
HWND DialogOwner() {
  HWND active = GetActiveWindow();
  return FormWindow::Of(active) ? GetAncestor(active, GA_ROOT) : nullptr;
}

// "description|pattern|..." as the dialog wants it: NUL after each part, and one more at the end.
std::wstring DialogFilter(const Text& filter) {
  // "Text|*.txt" becomes Text, NUL, *.txt, NUL, NUL. A filter that already ends in a bar has its
  // last NUL from that bar, so only the closing one is added.
  std::wstring out;
  for (char16_t c : filter) out += c == u'|' ? L'\0' : static_cast<wchar_t>(c);
  if (!out.empty() && out.back() != L'\0') out += L'\0';
  out += L'\0';
  return out;
}
}  // namespace

Win32Desktop::Win32Desktop() {
  RegisterClasses();
  // Windows that stay out of the taskbar are owned by this hidden one.
  owner_ = CreateWindowExW(0, L"STATIC", L"Tolva", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  // Installed once the owner window exists, since form windows are created with it.
  SetDesktop(this);
  SetFormHost(this);
}

Win32Desktop::~Win32Desktop() {
  // Uninstalled first, so that no new request arrives during the teardown. The form windows go
  // before their owner, because destroying an owner makes the system destroy the windows it owns,
  // behind their objects' backs.
  SetFormHost(nullptr);
  SetDesktop(nullptr);
  windows_.Clear();
  if (owner_) DestroyWindow(owner_);
  win32ui::SetBusyPointer(false);
}

MsgAnswer Win32Desktop::ShowMessage(const Text& prompt, MsgButtons buttons, MsgIcon icon,
                                    const Text& title) {
  FlushAppendedText();
  HWND owner = DialogOwner();
  // Without an owner to disable, MB_TASKMODAL keeps the thread's other top-level windows from
  // taking input while the box is open.
  int id = MessageBoxW(owner, W(prompt), W(title),
                       ButtonsFlag(buttons) | IconFlag(icon) | (owner ? 0 : MB_TASKMODAL));
  return Answer(id, buttons);
}

void Win32Desktop::SetPointer(Pointer pointer) {
  win32ui::SetBusyPointer(pointer == Pointer::Hourglass);
  // The flag alone would show only at the next WM_SETCURSOR, which comes with mouse movement, so
  // the cursor is also set at once.
  SetCursor(LoadCursorW(nullptr, Busy() ? IDC_WAIT : IDC_ARROW));
}

void Win32Desktop::Dispatch(MSG& msg) {
  if (FormWindow* form = FormWindow::Of(msg.hwnd)) {
    // The form's keys come before IsDialogMessageW, which would otherwise handle Tab itself and
    // skip the tab strips. When IsDialogMessageW returns true it has already dispatched the
    // message, and a second dispatch would deliver it twice.
    if (form->FormKey(msg)) return;
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (IsDialogMessageW(root, &msg)) return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void Win32Desktop::DoEvents() {
  FlushAppendedText();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // For the message loop, which ends on it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    Dispatch(msg);
  }
  // Exit chosen while waiting messages were processed: the handler that asked for them stops.
  if (ProgramHasEnded()) throw ProgramEnded();
}

// GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
int Win32Desktop::Run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) Dispatch(msg);
  return 0;
}

FileDialogAnswer Win32Desktop::ShowFileDialog(const FileDialogRequest& request) {
  FlushAppendedText();
  // The size is at least 1, so size - 1 below cannot wrap. The buffer has one character more than
  // the dialog is told of, which keeps a NUL at its end. For 260 the buffer holds 261 and the
  // start name at most 259.
  size_t size = request.maxFileSize > 0 ? static_cast<size_t>(request.maxFileSize) : 1;
  std::wstring buffer(size + 1, L'\0');
  // The start name: the first name of a last multiple choice is its directory.
  Text start = request.fileName.substr(0, request.fileName.find(u'\0'));
  start = start.substr(0, size - 1);
  std::copy(start.begin(), start.end(), buffer.begin());
  std::wstring filter = DialogFilter(request.filter);
  Text ext = request.defaultExt;
  // The dialog expects the extension without its dot, so ".txt" is given as "txt".
  if (!ext.empty() && ext.front() == u'.') ext.erase(0, 1);

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = DialogOwner();
  // The structure holds only pointers, so buffer, filter, ext and the request's texts must stay
  // alive and unchanged until the dialog returns.
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(size);
  ofn.lpstrFilter = request.filter.empty() ? nullptr : filter.c_str();
  ofn.lpstrInitialDir = request.initDir.empty() ? nullptr : W(request.initDir);
  ofn.lpstrTitle = request.dialogTitle.empty() ? nullptr : W(request.dialogTitle);
  ofn.lpstrDefExt = ext.empty() ? nullptr : W(ext);
  // The component's flags as given; the hook and template flags it never sets.
  ofn.Flags = static_cast<DWORD>(request.flags) &
              ~static_cast<DWORD>(OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE);

  FileDialogAnswer answer;
  DWORD error = 0;
  BOOL chosen = FALSE;
  if (onFileDialog) {
    chosen = onFileDialog(ofn, error);
  } else {
    chosen = request.save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    // The extended error is 0 when the user simply cancelled. Of the real errors only a too small
    // buffer is raised; the others are answered like a cancel.
    if (!chosen) error = CommDlgExtendedError();
  }
  if (!chosen) {
    if (error == FNERR_BUFFERTOOSMALL)
      Raise(20476, u"The FileName buffer is too small to store the selected file name(s)");
    return answer;  // cancelled
  }
  answer.chosen = true;
  // One name, or the directory and each name, NUL-separated, up to the double NUL.
  size_t end = 0;
  // A single NUL separates names and is kept; the scan stops at the first of two. Reading
  // buffer[end + 1] stays within bounds because end is below size.
  while (end < size && !(buffer[end] == L'\0' && (end + 1 >= size || buffer[end + 1] == L'\0')))
    ++end;
  answer.fileName = FromW(buffer.data(), end);
  return answer;
}

void Win32Desktop::EndProgram() {
  windows_.WithdrawAll();
  // This only queues the quit; control returns to the caller, and the loop ends when it next takes
  // the message.
  PostQuitMessage(0);
}

std::unique_ptr<FormWindow> Win32Desktop::MakeWindow(Form& form) {
  return std::make_unique<FormWindow>(form, owner_);
}

void Win32Desktop::FormShown(Form& form) { WindowOf(form).Show(); }

void Win32Desktop::Unloaded() {
  if (!quitWhenNoWindowRemains) return;
  if (!windows_.Any([](const FormWindow& window) { return IsWindowVisible(window.Handle()); }))
    PostQuitMessage(0);
}
