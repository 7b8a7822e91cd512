#pragma once
// The standard conversions between texts and values, shared by the options file and the window.
#include "common/Types.h"

// Decimal digits with an optional sign, fraction and exponent; blanks around it are allowed.
// False for anything else, the empty text included.
bool TryParseNumber(const Text& text, double& value);

// "True"/"False" in any letter case, or a number (0 is false, anything else true). Anything
// else raises error 13 (Type mismatch).
Boolean TextToBoolean(const Text& text);

// A number rounded half to even into 16 bits: error 13 when the text is no number, error 6 when
// it does not fit.
Integer TextToInteger(const Text& text);

// "True" or "False".
Text BooleanText(Boolean value);

// The form an integer takes in an options file: a blank or "-", the digits, a blank.
Text PrintedInteger(std::int64_t value);
