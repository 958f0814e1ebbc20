#pragma once
// Events shared by every car: a listener list that any number of subscribers may change while
// others raise the event.
//
// The list is immutable once published. Subscribing and unsubscribing build a new list and swap
// it in with compare-and-swap, retrying when another change got there first, so no change is ever
// lost. Raising loads the current list once and calls that snapshot: a listener that subscribes
// or unsubscribes from inside a callback affects the next raise, not the running one.
//
// A GlobalEvent is an ordinary object. It is "global" in that all cars share one instance, which
// the owner of the cars (the engine context) keeps; nothing here is a static.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ts {

using SubscriptionId = std::uint64_t;  // 0 is never handed out

template <typename... Args>
class GlobalEvent {
  public:
    using Callback = std::function<void(Args...)>;

    GlobalEvent() = default;
    GlobalEvent(const GlobalEvent&) = delete;
    GlobalEvent& operator=(const GlobalEvent&) = delete;

    // Adds `fn` at the end of the list; it is called by every raise that starts after this
    // returns. Returns the id to unsubscribe with.
    SubscriptionId subscribe(Callback fn) {
        const SubscriptionId id = nextId_.fetch_add(1, std::memory_order_relaxed);
        auto shared = std::make_shared<Callback>(std::move(fn));
        ListPtr current = load();
        for (;;) {
            auto next = current ? std::make_shared<List>(*current) : std::make_shared<List>();
            next->push_back(Listener{id, shared});
            if (replace(current, ListPtr(std::move(next)))) return id;
        }
    }

    // Removes the listener with this id; returns false when there was none.
    bool unsubscribe(SubscriptionId id) {
        ListPtr current = load();
        for (;;) {
            if (!current) return false;
            auto next = std::make_shared<List>();
            next->reserve(current->size());
            for (const Listener& l : *current) {
                if (l.id != id) next->push_back(l);
            }
            if (next->size() == current->size()) return false;
            ListPtr replacement = next->empty() ? ListPtr() : ListPtr(std::move(next));
            if (replace(current, std::move(replacement))) return true;
        }
    }

    // Calls every listener of the current list in subscription order. No listener: nothing.
    void raise(Args... args) const {
        const ListPtr snapshot = load();
        if (!snapshot) return;
        for (const Listener& l : *snapshot) (*l.fn)(args...);
    }

    bool hasListeners() const { return listenerCount() != 0; }

    std::size_t listenerCount() const {
        const ListPtr snapshot = load();
        return snapshot ? snapshot->size() : 0;
    }

  private:
    struct Listener {
        SubscriptionId id;
        // Shared so that copying the list on each change does not copy the callables.
        std::shared_ptr<const Callback> fn;
    };
    using List = std::vector<Listener>;
    using ListPtr = std::shared_ptr<const List>;

    // The list is only touched through the atomic shared_ptr functions below. (libstdc++ 12's
    // std::atomic<std::shared_ptr> releases its internal lock with relaxed ordering after a
    // load, a formal data race that ThreadSanitizer reports; these functions do not have it.)
    ListPtr load() const {
        return std::atomic_load_explicit(&listeners_, std::memory_order_acquire);
    }
    // Publishes `next` if the list is still `expected`; otherwise reloads `expected`.
    bool replace(ListPtr& expected, ListPtr next) {
        return std::atomic_compare_exchange_weak_explicit(&listeners_, &expected, std::move(next),
                                                          std::memory_order_acq_rel,
                                                          std::memory_order_acquire);
    }

    ListPtr listeners_;
    std::atomic<SubscriptionId> nextId_{1};
};

}  // namespace ts
