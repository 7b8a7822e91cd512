/*
 * Shows an error as one line, such as "Load: Error 53, File not found".
 */
#include "basErrorHandler.h"

#include "Desktop.h"
#include "Text.h"

void ReportError(const Text& where, Long number, const Text& description) {
  MsgBox(where + u": Error " + DecimalText(number) + u", " + description, MsgButtons::OK,
         MsgIcon::Critical, u"oops");
}
