/*
 * Builds the error text and shows it through MsgBox, on whichever desktop is in force.
 */
#include "runtime/basErrorHandler.h"

#include "common/Text.h"
#include "runtime/Desktop.h"

void ReportError(const Text& where, Long number, const Text& description) {
  MsgBox(where + u": Error " + DecimalText(number) + u", " + description, MsgButtons::OK,
         MsgIcon::Critical, u"oops");
}
