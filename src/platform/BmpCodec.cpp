#include "platform/Bitmap.h"
#include "platform/Exception.h"

// The BMP codec follows in the next step; the in-memory bitmap comes first so the imaging core can build.
void Bitmap::LoadFromFile(const std::string&) { throw Exception("BMP loading not yet available"); }
void Bitmap::SaveToFile(const std::string&) const { throw Exception("BMP saving not yet available"); }
void Bitmap::LoadFromMemory(const uint8_t*, size_t) { throw Exception("BMP loading not yet available"); }
std::vector<uint8_t> Bitmap::SaveToMemory() const { throw Exception("BMP saving not yet available"); }
