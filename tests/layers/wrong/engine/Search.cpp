// An engine file that reaches up into the controls: the build refuses it.
#include "common/Text.h"
#include "engine/clsBehavior.h"
#include "ui/controls/TextBox.h"

void Search(TextBox& box) { box.AppendText(u"found"); }
