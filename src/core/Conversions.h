#pragma once
// Text to numbers, with the error every caller reports.
#include <string>

// The standard string-to-integer conversion: optional blanks are not allowed, an optional sign,
// decimal digits (or $hex), 32-bit range. Raises EConvertError otherwise.
int StrToInt(const std::string& text);
