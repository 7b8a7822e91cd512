#pragma once
// The About box: the product's name, version, maker and contact address, and a hidden button
// that starts the system information tool found through the registry.
#include "platform/Registry.h"
#include "ui/controls/CommandButton.h"
#include "ui/controls/Form.h"
#include "ui/controls/Label.h"
#include "ui/controls/TextBox.h"

class frmAbout : public Form {
 public:
  frmAbout();

  Label lblTolva{*this, "lblTolva"};
  Label lblCompany{*this, "lblCompany"};
  Label Label1{*this, "Label1"};
  TextBox txteMail{*this, "txteMail"};
  Label lblDisclaimer{*this, "lblDisclaimer"};
  CommandButton cmdSysInfo{*this, "cmdSysInfo"};
  CommandButton cmdOK{*this, "cmdOK"};

  // Starts the system information tool, or tells that it is unavailable; never fails.
  void StartSysInfo();

 private:
  void Layout();
  void Form_Load();
  void cmdOK_Click() { Unload(); }
  void cmdSysInfo_Click() { StartSysInfo(); }
};

// Reads the value SubKeyRef of the key KeyName below KeyRoot as text into KeyVal: a string as it
// is stored, without its terminating NUL; a 32-bit number in decimal. False (and KeyVal empty)
// when the key or the value cannot be read or the value is longer than 1024 bytes; error 5 for
// a value of no bytes.
Boolean GetKeyValue(platform::RegKey KeyRoot, const Text& KeyName, const Text& SubKeyRef,
                    Text& KeyVal);

// The program's About box, created at its first use; Show() opens it modeless.
frmAbout& AboutForm();
