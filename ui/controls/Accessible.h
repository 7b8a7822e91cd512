#pragma once
// What assistive technology (a screen reader) is told of each control: the kind of thing it is
// and its name. Both backends take them from here, so the two windows read out alike.
#include "ui/controls/Control.h"

enum class AccessibleRole {
  Label,
  Text,  // a text box, single- or multi-line
  ComboBox,
  CheckBox,
  RadioButton,
  PushButton,  // a command button or a picture button
  Grouping,    // a frame
  PageTabList,
  ProgressBar,
  Tree,
};

AccessibleRole AccessibleRoleOf(Control& control);

// The control's own accessible name if the form gave one; else the caption of the label that
// names it; else its caption; else its tool tip. An access key's "&" is left out ("&&" stays as
// one "&"), and so are blanks at the ends.
Text AccessibleNameOf(const Control& control);

// The longer help a screen reader offers: the tool tip, unless it is the name already.
Text AccessibleDescriptionOf(const Control& control);

// A caption as it reads: without the access key's "&" and the blanks at its ends.
Text CaptionAsRead(const Text& caption);
