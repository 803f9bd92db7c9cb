/*
 * Splits a call's parts between the calling thread and long-lived workers. Run queues a batch,
 * wakes the workers and then claims parts itself, while each worker serves the batch at the front
 * of the queue. Indexes are claimed through an atomic counter without the lock; one mutex guards
 * the queue, the finished counts and the stop flag.
 */
#include "imaging/Parallel.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <vector>

namespace imaging_parallel {

namespace {

// One call's parts: whoever takes the next index runs that part.
struct Batch {
    const std::function<void(int)>* job = nullptr;
    int parts = 0;
    std::atomic<int> next{0};
    int done = 0;   // under the pool's lock
};

}  // namespace

class ThreadPool::Workers {
public:
    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    void Run(int parts, const std::function<void(int)>& job)
    {
        auto batch = std::make_shared<Batch>();
        // Borrowed, not copied: Run stays until every part is done, and a worker arriving later
        // finds no index left and never follows the pointer.
        batch->job = &job;
        batch->parts = parts;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            StartThreads();
            queue_.push_back(batch);
        }
        wake_.notify_all();
        RunParts(*batch);
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [&] { return batch->done == batch->parts; });
    }

private:
    // Under the lock: the threads, once.
    void StartThreads()
    {
        if (started_)
            return;
        started_ = true;
        // Counts from 1 because the caller works too: 8 hardware threads start 7.
        for (int i = 1; i < HardwareThreads(); ++i) {
            try {
                threads_.emplace_back([this] { Serve(); });
            } catch (const std::system_error&) {
                break;   // the callers run what the missing threads would have
            }
        }
    }

    // Runs parts of the batch until none is left to begin.
    void RunParts(Batch& batch)
    {
        int ran = 0;
        // Each thread's last claim overshoots: 4 parts shared by 3 threads leave next at 7, so
        // compare by order, not equality.
        for (int p = batch.next.fetch_add(1); p < batch.parts; p = batch.next.fetch_add(1)) {
            (*batch.job)(p);
            ++ran;
        }
        if (ran == 0)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        // Added under the lock, so Run cannot miss the notice between testing the count and
        // sleeping.
        batch.done += ran;
        if (batch.done == batch.parts)
            finished_.notify_all();
    }

    void Serve()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            // A batch with parts left to begin stays at the front, so several workers can join it.
            while (!queue_.empty() && queue_.front()->next.load() >= queue_.front()->parts)
                queue_.pop_front();   // every part begun
            if (stop_)
                return;
            if (queue_.empty()) {
                wake_.wait(lock);
                continue;
            }
            // Holds its own reference, since another worker may pop the batch once the lock is
            // released.
            std::shared_ptr<Batch> batch = queue_.front();
            lock.unlock();
            RunParts(*batch);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<std::shared_ptr<Batch>> queue_;
    bool started_ = false;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

ThreadPool::ThreadPool() : workers_(std::make_unique<Workers>()) {}

ThreadPool::~ThreadPool() = default;

void ThreadPool::Run(int parts, const std::function<void(int)>& job) { workers_->Run(parts, job); }

}  // namespace imaging_parallel
