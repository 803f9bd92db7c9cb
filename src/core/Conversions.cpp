/*
 * Converts a whole string to a 32-bit int by hand, accepting 0x as well as $ for hex and throwing
 * EConvertError for anything else.
 */
#include "core/Conversions.h"

#include "image/Exception.h"

#include <climits>

int StrToInt(const std::string& text)
{
    auto fail = [&]() -> int { throw EConvertError("'" + text + "' is not a valid integer value"); };
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches empty text and a sign or prefix with no digits, such as "-" or "0x".
    if (i >= text.size())
        return fail();
    long long value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return fail();
        value = value * base + digit;
        // Tested after each digit, so value can't overflow long long however long the text is.
        if (value > 0x100000000LL)
            return fail();
    }
    if (negative)
        value = -value;
    if (base == 10 && (value > INT_MAX || value < INT_MIN))
        return fail();
    if (base == 16 && value > 0xFFFFFFFFLL)
        return fail();
    // Hex may use all 32 bits and keeps its bit pattern: $FFFFFFFF gives -1.
    return static_cast<int>(static_cast<unsigned int>(value & 0xFFFFFFFF));
}
