#pragma once
// Timed sequences as C++20 coroutines.
//
//   Sequence Boot::resumeHold() {
//       store.setInt("resetint", 1);
//       co_await wait(1.2f);      // game seconds
//       store.setInt("resetint", 0);
//       co_await endOfFrame();    // after this frame's per-frame routines
//   }
//   ...
//   start(resumeHold());          // first part runs now, inside start()
//
// A sequence belongs to the component that started it and silently stops when that
// component (or its object) is destroyed. Several may run at once.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace ts {

class SequenceScheduler;

class Sequence {
  public:
    struct promise_type {
        SequenceScheduler* scheduler = nullptr;
        std::weak_ptr<const void> owner;

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (handle_) handle_.destroy();
    }

    Handle release() { return std::exchange(handle_, {}); }

  private:
    explicit Sequence(Handle h) : handle_(h) {}
    Handle handle_;
};

// Resumes suspended sequences at the right moment of the frame.
class SequenceScheduler {
  public:
    SequenceScheduler() = default;
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;
    ~SequenceScheduler();

    // Runs the sequence's first part now; afterwards it belongs to the scheduler.
    void start(Sequence sequence, std::weak_ptr<const void> owner);

    // Frame hooks, called by the engine.
    void setClock(double time, std::int64_t frame) {
        time_ = time;
        frame_ = frame;
    }
    void resumeTimed();       // waits whose time is over (and next-frame waits)
    void resumeEndOfFrame();  // end-of-frame waits

    std::size_t running() const { return timed_.size() + endOfFrame_.size(); }

    // Used by the awaitables.
    void suspendFor(Sequence::Handle h, float seconds);
    void suspendUntilNextFrame(Sequence::Handle h);
    void suspendUntilEndOfFrame(Sequence::Handle h);

  private:
    struct Waiting {
        Sequence::Handle handle;
        double resumeAt;
        std::int64_t notBeforeFrame;
    };
    void resume(Sequence::Handle h);

    double time_ = 0.0;
    std::int64_t frame_ = 0;
    std::vector<Waiting> timed_;
    std::vector<Sequence::Handle> endOfFrame_;
    std::vector<Waiting> readyScratch_;
    std::vector<Sequence::Handle> endScratch_;
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const { h.promise().scheduler->suspendFor(h, seconds); }
    void await_resume() const noexcept {}
};

struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const {
        h.promise().scheduler->suspendUntilNextFrame(h);
    }
    void await_resume() const noexcept {}
};

struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const {
        h.promise().scheduler->suspendUntilEndOfFrame(h);
    }
    void await_resume() const noexcept {}
};

// Resumes in the first frame after this one whose game time has reached now + seconds.
inline WaitSeconds wait(float seconds) {
    return {seconds};
}
// Resumes in the next frame, after its per-frame routines.
inline WaitNextFrame nextFrame() {
    return {};
}
// Resumes at the end of this frame.
inline WaitEndOfFrame endOfFrame() {
    return {};
}

}  // namespace ts
