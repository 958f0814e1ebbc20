/*
 * Checks how GlobalEvent keeps and calls its listeners: subscribe returns an id, raise calls the
 * listeners in subscription order, and unsubscribe takes the id back once. A raise works on the
 * listeners present when it began, so changes made by a listener count from the next raise. The
 * last test does all three from several threads at once and then counts the survivors.
 */
#include "core/events.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ts {
namespace {

struct Car {
    int id;
};

TEST(GlobalEvent, RaisesListenersInSubscriptionOrderWithTheArguments) {
    GlobalEvent<const Car&, float> event;
    event.raise(Car{1}, 1.0f);  // no listener: nothing happens
    std::vector<int> calls;
    const SubscriptionId a = event.subscribe(
        [&](const Car& c, float f) { calls.push_back(c.id * 10 + static_cast<int>(f)); });
    const SubscriptionId b = event.subscribe([&](const Car& c, float) { calls.push_back(-c.id); });
    EXPECT_NE(a, b);
    EXPECT_EQ(event.listenerCount(), 2u);
    event.raise(Car{3}, 2.0f);
    // The first listener gives 3 * 10 + 2 = 32 and the second -3, so order and both arguments show
    // in one comparison.
    EXPECT_EQ(calls, (std::vector<int>{32, -3}));

    EXPECT_TRUE(event.unsubscribe(a));
    EXPECT_FALSE(event.unsubscribe(a));
    EXPECT_FALSE(event.unsubscribe(12345));
    calls.clear();
    event.raise(Car{4}, 0.0f);
    EXPECT_EQ(calls, (std::vector<int>{-4}));
    EXPECT_TRUE(event.unsubscribe(b));
    EXPECT_FALSE(event.hasListeners());
}

TEST(GlobalEvent, ChangesMadeDuringARaiseApplyFromTheNextRaise) {
    GlobalEvent<> event;
    int first = 0;
    int late = 0;
    // Captured by reference because the id exists only once subscribe has returned; it is set
    // before the first raise.
    SubscriptionId self = 0;
    self = event.subscribe([&] {
        ++first;
        event.unsubscribe(self);
        event.subscribe([&] { ++late; });
    });
    event.subscribe([&] { ++first; });
    event.raise();  // both original listeners run although the first removed itself
    EXPECT_EQ(first, 2);
    EXPECT_EQ(late, 0);
    // Now the second listener and the late one run, giving 3 and 1.
    event.raise();
    EXPECT_EQ(first, 3);
    EXPECT_EQ(late, 1);
}

TEST(GlobalEvent, ConcurrentSubscribeAndUnsubscribeLoseNoListener) {
    GlobalEvent<int> event;
    constexpr int kThreads = 8;
    constexpr int kPerThread = 400;
    std::atomic<bool> go{false};
    std::atomic<bool> stopRaising{false};
    std::atomic<long> raisedCalls{0};
    // Sized up front so that each thread appends only to its own inner vector and needs no lock.
    std::vector<std::vector<SubscriptionId>> kept(kThreads);

    std::thread raiser([&] {
        while (!go.load()) std::this_thread::yield();
        while (!stopRaising.load()) event.raise(1);
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i) {
                const SubscriptionId keep =
                    event.subscribe([&](int n) { raisedCalls.fetch_add(n); });
                const SubscriptionId drop = event.subscribe([](int) {});
                ASSERT_TRUE(event.unsubscribe(drop));
                kept[t].push_back(keep);
            }
        });
    }
    go.store(true);
    for (auto& th : threads) th.join();
    stopRaising.store(true);
    raiser.join();

    ASSERT_EQ(event.listenerCount(), static_cast<std::size_t>(kThreads * kPerThread));
    // Safe to reset only after the raiser is joined, or its calls would add to the expected 8 *
    // 400 = 3200.
    raisedCalls.store(0);
    event.raise(1);
    EXPECT_EQ(raisedCalls.load(), kThreads * kPerThread);
    // Every id handed out is distinct and removable exactly once.
    for (const auto& ids : kept) {
        for (SubscriptionId id : ids) ASSERT_TRUE(event.unsubscribe(id));
    }
    EXPECT_EQ(event.listenerCount(), 0u);
}

}  // namespace
}  // namespace ts
