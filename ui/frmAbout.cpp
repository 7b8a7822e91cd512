#include "ui/frmAbout.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/RuntimeError.h"
#include "common/Text.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "runtime/Desktop.h"

namespace {

const Text kContactAddress = u"tolva@example.org";
const Text kUnavailable = u"System Information Is Unavailable At This Time";

// Query and set values, create and enumerate subkeys, notify, create link, read control.
constexpr std::uint32_t kKeyAllAccessButDelete = 0x2003F;
constexpr std::uint32_t kValueBufferSize = 1024;

}  // namespace

frmAbout::frmAbout() : Form("frmAbout") {
  Layout();
  OnLoad = [this] { Form_Load(); };
  cmdOK.OnClick = [this] { cmdOK_Click(); };
  cmdSysInfo.OnClick = [this] { cmdSysInfo_Click(); };
}

void frmAbout::Layout() {
  BorderStyle(FormBorder::FixedDialog);
  ShowInTaskbar(False);
  Place(2340, 1935);
  Size(5730, 3555);

  const Font heading{u"Tahoma", 14.25, true};
  lblTolva.Move(60, 60, 5595, 435);
  lblTolva.Caption(u"Tolva");
  lblTolva.SetFont(heading);
  lblTolva.TextAlignment(Alignment::Center);

  lblCompany.Move(60, 720, 5595, 435);
  lblCompany.Caption(u"Tolva Developers");
  lblCompany.SetFont(heading);
  lblCompany.TextAlignment(Alignment::Center);

  Label1.Move(60, 1320, 5595, 435);
  Label1.Caption(u"Version 1.01");
  Label1.SetFont({u"Tahoma", 12, false});
  Label1.TextAlignment(Alignment::Center);

  txteMail.Move(60, 2100, 5595, 315);
  txteMail.Locked(True);
  txteMail.AccessibleName(u"E-mail");
  txteMail.Border(False);
  txteMail.BackColor(RGB(192, 192, 192));
  txteMail.SetFont({u"MS Sans Serif", 9.75, false});
  txteMail.TextAlignment(Alignment::Center);

  lblDisclaimer.Move(255, 2625, 3870, 825);
  lblDisclaimer.Caption(u"Warning: ...");
  lblDisclaimer.Visible(False);

  cmdSysInfo.Move(4440, 2700, 1245, 345);
  cmdSysInfo.Caption(u"&System Info...");
  cmdSysInfo.Visible(False);

  cmdOK.Move(4440, 3180, 1260, 345);
  cmdOK.Caption(u"OK");
  cmdOK.Default(True);
  cmdOK.Cancel(True);
}

void frmAbout::Form_Load() {
  Caption(u"About " + AppTitle());
  txteMail.SetText(kContactAddress);
}

void frmAbout::StartSysInfo() {
  try {
    Text sysInfoPath;
    if (GetKeyValue(platform::kLocalMachine, u"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", u"PATH",
                    sysInfoPath)) {
      // the value names the program itself
    } else if (GetKeyValue(platform::kLocalMachine, u"SOFTWARE\\Microsoft\\Shared Tools Location",
                           u"MSINFO", sysInfoPath)) {
      Text program = sysInfoPath + platform::PathSeparator() + u"MSINFO32.EXE";
      if (!platform::OrdinaryFileExists(program)) Raise(Err::FileNotFound);
      sysInfoPath = program;
    } else {
      Raise(Err::FileNotFound);
    }
    if (sysInfoPath.empty()) Raise(Err::InvalidProcedureCall);
    platform::TheShell().StartProgram(sysInfoPath, {}, platform::kShowNormal);
  } catch (const RuntimeError&) {
    MsgBox(kUnavailable, MsgButtons::OK, MsgIcon::None, AppTitle());
  }
}

Boolean GetKeyValue(platform::RegKey KeyRoot, const Text& KeyName, const Text& SubKeyRef,
                    Text& KeyVal) {
  platform::RegistryKey hKey;
  if (hKey.Open(KeyRoot, KeyName, kKeyAllAccessButDelete) != platform::kSuccess) {
    KeyVal.clear();
    return False;
  }
  std::uint32_t type = 0;
  std::vector<std::uint8_t> buffer(kValueBufferSize, 0);
  std::uint32_t size = kValueBufferSize;
  if (platform::TheRegistry().QueryValueEx(hKey.Handle(), SubKeyRef, type, buffer, size) !=
          platform::kSuccess ||
      size > kValueBufferSize) {
    KeyVal.clear();
    return False;
  }
  if (size == 0) Raise(Err::InvalidProcedureCall);
  // A string stored with its terminating NUL reads the same as one stored without it.
  std::size_t length = buffer[size - 1] == 0 ? size - 1 : size;
  switch (type) {
    case platform::kRegSz:
      KeyVal = FromCodePage(std::string_view(reinterpret_cast<const char*>(buffer.data()), length));
      break;
    case platform::kRegDword: {
      std::uint32_t value = 0;
      for (std::size_t i = std::min<std::size_t>(length, 4); i-- > 0;)
        value = (value << 8) | buffer[i];
      KeyVal = DecimalText(value);
      break;
    }
    default:
      break;  // a type this program does not read leaves KeyVal as it was
  }
  return True;
}

frmAbout& AboutForm() {
  static std::unique_ptr<frmAbout> form;
  if (!form) form = std::make_unique<frmAbout>();
  return *form;
}
