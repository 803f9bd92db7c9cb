#pragma once
// Splitting one synchronous call of the imaging core among the processor's cores.
#include <functional>
#include <memory>
#include <thread>

namespace imaging_parallel {

// Hardware threads of this machine (at least 1, at most 64).
inline int HardwareThreads()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n > 64 ? 64 : n);
}

// Threads that take the parts of calls, kept by their owner for as long as it makes such calls so
// that no thread is started per call. They are started by the first call that has parts to share
// (a pool that only ever runs one part starts none) and joined when the pool goes.
class ThreadPool {
public:
    ThreadPool();
    ~ThreadPool();   // waits for the threads; no call may be running
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Runs job(0) .. job(parts - 1) and returns when all are done. The calling thread takes parts
    // itself while the pool's threads (one fewer than the hardware threads) take the others;
    // calls from several threads at once share the pool, and a caller never waits for a part no
    // thread has begun. A thread the system refuses to start leaves its parts to the callers.
    // The job must not throw.
    void Run(int parts, const std::function<void(int)>& job);

private:
    class Workers;
    std::unique_ptr<Workers> workers_;
};

template <class Job>
void RunParts(ThreadPool& pool, int parts, const Job& job)
{
    if (parts <= 1) {
        if (parts == 1)
            job(0);
        return;
    }
    pool.Run(parts, [&job](int p) { job(p); });
}

}  // namespace imaging_parallel
