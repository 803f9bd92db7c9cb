#pragma once
// Splitting one synchronous call of the imaging core among the processor's cores.
#include <functional>
#include <thread>

namespace imaging_parallel {

// Hardware threads of this machine (at least 1, at most 64).
inline int HardwareThreads()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n > 64 ? 64 : n);
}

// Runs job(0) .. job(parts - 1) and returns when all are done. The calling thread takes parts
// itself while threads of one pool kept for the whole run take the others, so no thread is
// started per call; calls from several threads at once share the pool, and a caller never waits
// for a part no thread has begun. A pool thread the system refuses to start leaves its parts to
// the callers. The job must not throw.
void RunPartsOnPool(int parts, const std::function<void(int)>& job);

template <class Job>
void RunParts(int parts, const Job& job)
{
    if (parts <= 1) {
        if (parts == 1)
            job(0);
        return;
    }
    RunPartsOnPool(parts, [&job](int p) { job(p); });
}

}  // namespace imaging_parallel
