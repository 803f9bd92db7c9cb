#pragma once
// Splitting one synchronous call of the imaging core among the processor's cores.
#include <system_error>
#include <thread>
#include <vector>

namespace imaging_parallel {

// Hardware threads of this machine (at least 1, at most 64).
inline int HardwareThreads()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n > 64 ? 64 : n);
}

// Runs job(0) .. job(parts - 1), job(0) on the calling thread, and returns when all are done. A
// thread the system refuses to start has its part run on the calling thread instead. The job
// must not throw.
template <class Job>
void RunParts(int parts, const Job& job)
{
    std::vector<std::thread> threads;
    std::vector<int> inlineParts;
    threads.reserve(static_cast<size_t>(parts));   // nothing below may fail once a thread runs
    inlineParts.reserve(static_cast<size_t>(parts));
    for (int p = 1; p < parts; ++p) {
        try {
            threads.emplace_back(job, p);
        } catch (const std::system_error&) {
            inlineParts.push_back(p);
        }
    }
    job(0);
    for (int p : inlineParts)
        job(p);
    for (std::thread& t : threads)
        t.join();
}

}  // namespace imaging_parallel
