// The abandon scope holds for its own thread alone: a render thread deleting
// an instance away from its context must not stop another thread's instance
// from deleting its objects in its own context.
#include "platform/AbandonedGlNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(AbandonGlNames, HoldsForItsThreadWhileItLivesAndNests)
{
    EXPECT_TRUE(platform::MayDeleteGlNames());
    {
        platform::AbandonGlNames outer;
        EXPECT_FALSE(platform::MayDeleteGlNames());
        {
            platform::AbandonGlNames inner;
            EXPECT_FALSE(platform::MayDeleteGlNames());
        }
        EXPECT_FALSE(platform::MayDeleteGlNames()) << "the inner scope ended the outer one";
        bool otherMay = false;
        std::thread other([&] { otherMay = platform::MayDeleteGlNames(); });
        other.join();
        EXPECT_TRUE(otherMay) << "another thread was kept from deleting";
    }
    EXPECT_TRUE(platform::MayDeleteGlNames());
}

// More threads abandoning at once than the scope has slots: each waits its
// turn and every one sees its own scope.
TEST(AbandonGlNames, ManyThreadsAtOnce)
{
    constexpr int kThreads = 20;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                platform::AbandonGlNames abandon;
                if (platform::MayDeleteGlNames())
                    ++wrong;
            }
            if (!platform::MayDeleteGlNames())
                ++wrong;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(platform::MayDeleteGlNames());
}

} // namespace
