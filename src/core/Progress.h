#pragma once
// The progress window of a long job (copying or importing a score), as the job sees it.

class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    // done of total steps so far; false once the user has asked to cancel.
    virtual bool Step(long long done, long long total) = 0;
};
