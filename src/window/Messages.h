#pragma once
// The texts of the viewer's messages, in the words the musician reads them in.
#include "viewer/Viewer.h"

#include <string>

// The text of a Message effect; Error effects are the error's own text.
std::string MessageText(const Effect& effect);
// Whether the message is an error report (drawn with the error icon) rather than a notice.
bool IsErrorReport(const Effect& effect);

extern const char* const kMainTitle;          // "폴리반(Folivant)"
extern const char* const kReCopyQuestion;     // asked before the resizing tool opens again
extern const char* const kScoreFilter;        // the open dialog's filter: every score kind first
extern const char* const kRecordingFilter;    // the recordings' open dialog
extern const char* const kScoreDialogTitle;       // "악보 파일 열기"
extern const char* const kRecordingDialogTitle;   // "음악 파일 열기"

// The text of a long job's progress window.
std::string ProgressText(ProgressJob job);
// The note shown while the rest of a score's pages are made: "악보 페이지를 만드는 중 12 / 200".
std::string PagesComingText(int done, int total);
