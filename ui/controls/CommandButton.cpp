/*
 * Passes a real change of Default or Cancel to the owning form, with null standing for False.
 */
#include "ui/controls/CommandButton.h"

#include "ui/controls/Form.h"

void CommandButton::Default(Boolean value) {
  value = value ? True : False;
  if (default_ == value) return;
  Owner().DefaultButton(value ? this : nullptr, this);
}

void CommandButton::Cancel(Boolean value) {
  value = value ? True : False;
  if (cancel_ == value) return;
  Owner().CancelButton(value ? this : nullptr, this);
}
