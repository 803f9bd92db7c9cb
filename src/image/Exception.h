#pragma once
// The general exception class of the platform layer. Every error a handler raises derives from it;
// the application's handler wrapper shows its message in an error box and the program goes on.
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// "Cannot open file %s": a file that is missing or cannot be read.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// "Bitmap image is not valid": a file that is not a bitmap this platform can decode.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// "'%s' is not a valid integer value": the standard string-to-integer conversion failed.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// "Unable to write to %s" and other failed writes.
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// Standard message texts, so every raiser and every test spells them the same way.
std::string CannotOpenFileMessage(const std::string& path);   // "Cannot open file <path>"
std::string UnableToWriteMessage(const std::string& path);    // "Unable to write to <path>"
extern const char* const kBitmapNotValidMessage;               // "Bitmap image is not valid"
