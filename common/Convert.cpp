/*
 * Converts text to numbers and Booleans, and values back to text. TryParseNumber checks the syntax
 * itself and gathers the accepted characters as ASCII for strtod. TextToBoolean and TextToInteger
 * build on it and raise TypeMismatch where it returns false.
 */
#include "common/Convert.h"

#include <cstdlib>
#include <string>

#include "common/Checked.h"
#include "common/RuntimeError.h"
#include "common/Text.h"

namespace {
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

Text Trimmed(const Text& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}
}  // namespace

// On failure value is left unchanged.
bool TryParseNumber(const Text& text, double& value) {
  Text t = Trimmed(text);
  size_t i = 0, n = t.size();
  std::string ascii;
  if (i < n && (t[i] == u'+' || t[i] == u'-')) ascii += static_cast<char>(t[i++]);
  size_t digits = 0;
  while (i < n && t[i] >= u'0' && t[i] <= u'9') ascii += static_cast<char>(t[i++]), ++digits;
  if (i < n && t[i] == u'.') {
    ascii += '.';
    ++i;
    while (i < n && t[i] >= u'0' && t[i] <= u'9') ascii += static_cast<char>(t[i++]), ++digits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." fails.
  if (digits == 0) return false;
  if (i < n && (t[i] == u'e' || t[i] == u'E')) {
    ascii += 'e';
    ++i;
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ascii += static_cast<char>(t[i++]);
    size_t expDigits = 0;
    while (i < n && t[i] >= u'0' && t[i] <= u'9') ascii += static_cast<char>(t[i++]), ++expDigits;
    if (expDigits == 0) return false;
  }
  // Leftover characters reject the whole text, so "12 3" does not become 12.
  if (i != n) return false;
  value = std::strtod(ascii.c_str(), nullptr);
  return true;
}

Boolean TextToBoolean(const Text& text) {
  Text u = UCase(Trimmed(text));
  if (u == u"TRUE") return True;
  if (u == u"FALSE") return False;
  double v;
  // No rounding here: "0.4" is True, though TextToInteger makes it 0.
  if (TryParseNumber(text, v)) return v != 0.0 ? True : False;
  Raise(Err::TypeMismatch);
}

Integer TextToInteger(const Text& text) {
  double v;
  if (!TryParseNumber(text, v)) Raise(Err::TypeMismatch);
  return CInt(v);
}

Text BooleanText(Boolean value) { return value != 0 ? u"True" : u"False"; }

// Zero and above get a leading blank, negatives none; both end in a blank.
Text PrintedInteger(std::int64_t value) {
  Text digits = DecimalText(value);
  return value < 0 ? digits + u" " : u" " + digits + u" ";
}
