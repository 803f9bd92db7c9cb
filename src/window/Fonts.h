#pragma once
// The faces the windows draw their texts in, by pixel height.
#include <QFont>

// The page headers' serif face.
QFont SerifFont(int pixelHeight);
// The dialogs' plain face.
QFont SansFont(int pixelHeight);
// The Korean face of the resizing tool and the pedal dialog; monospaced when asked.
QFont KoreanFont(int pixelHeight, bool monospaced = false);
