/*
 * Builds the error texts by plain concatenation, so a path appears in them without quotes.
 */
#include "image/Exception.h"

const char* const kBitmapNotValidMessage = "Bitmap image is not valid";

std::string CannotOpenFileMessage(const std::string& path) { return "Cannot open file " + path; }

std::string UnableToWriteMessage(const std::string& path) { return "Unable to write to " + path; }
