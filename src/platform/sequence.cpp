#include "platform/sequence.h"

#include <algorithm>

namespace ts {

SequenceScheduler::~SequenceScheduler() {
    for (auto& w : timed_) w.handle.destroy();
    for (auto h : endOfFrame_) h.destroy();
}

void SequenceScheduler::start(Sequence sequence, std::weak_ptr<const void> owner) {
    auto h = sequence.release();
    if (!h) return;
    h.promise().scheduler = this;
    h.promise().owner = std::move(owner);
    resume(h);
}

void SequenceScheduler::resume(Sequence::Handle h) {
    if (h.promise().owner.expired()) {
        h.destroy();
        return;
    }
    h.resume();
    // A finished sequence is freed here; a suspended one has queued itself again.
    if (h.done()) h.destroy();
}

void SequenceScheduler::suspendFor(Sequence::Handle h, float seconds) {
    timed_.push_back({h, time_ + static_cast<double>(seconds), frame_ + 1});
}

void SequenceScheduler::suspendUntilNextFrame(Sequence::Handle h) {
    timed_.push_back({h, time_, frame_ + 1});
}

void SequenceScheduler::suspendUntilEndOfFrame(Sequence::Handle h) {
    endOfFrame_.push_back(h);
}

void SequenceScheduler::resumeTimed() {
    readyScratch_.clear();
    // Small tolerance so that wait(0.1) after five 0.02 s frames is over, as authored.
    constexpr double kEpsilon = 1e-6;
    auto ready = [&](const Waiting& w) {
        return w.handle.promise().owner.expired() ||
               (w.notBeforeFrame <= frame_ && w.resumeAt <= time_ + kEpsilon);
    };
    for (auto& w : timed_)
        if (ready(w)) readyScratch_.push_back(w);
    std::erase_if(timed_, ready);
    // Sequences resumed here may queue themselves again; they wait for a later frame.
    for (auto& w : readyScratch_) resume(w.handle);
    readyScratch_.clear();
}

void SequenceScheduler::resumeEndOfFrame() {
    endScratch_.clear();
    endScratch_.swap(endOfFrame_);
    for (auto h : endScratch_) resume(h);
    endScratch_.clear();
}

}  // namespace ts
