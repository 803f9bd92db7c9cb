// The process's import threads as a program ending sees them: WaitForImportThreads says they have
// ended only once what they held is released and each thread has ended with its thread-local
// state, so the program may run its static destructors right after.
#include "import/ImportJob.h"
#include "import/ScoreImport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

// Sets its flag as it goes, a little late, as a library's state torn down at a thread's end does.
struct SlowToGo {
    explicit SlowToGo(std::atomic<bool>* flag) : gone(flag) {}
    SlowToGo(const SlowToGo&) = delete;
    SlowToGo& operator=(const SlowToGo&) = delete;
    std::atomic<bool>* gone;
    ~SlowToGo()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        *gone = true;
    }
};

std::atomic<bool> threadLocalGone{false};

}   // namespace

TEST(ImportThreads, EndedMeansWhatTheyHeldIsGoneAndTheThreadsHaveEnded)
{
    std::atomic<bool> heldGone{false};
    auto held = std::make_shared<SlowToGo>(&heldGone);
    StartImportThread([held = std::move(held)] {});   // the thread holds it alone
    StartImportThread([] {
        thread_local SlowToGo state(&threadLocalGone);
        (void)state;
    });

    ASSERT_TRUE(WaitForImportThreads(std::chrono::seconds(10)));
    EXPECT_TRUE(heldGone);
    EXPECT_TRUE(threadLocalGone);
}

TEST(ImportThreads, AThreadStillAtWorkIsNotEnded)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    StartImportThread([released] { released.wait(); });

    EXPECT_FALSE(WaitForImportThreads(std::chrono::milliseconds(50)));
    release.set_value();
    EXPECT_TRUE(WaitForImportThreads(std::chrono::seconds(10)));
}
