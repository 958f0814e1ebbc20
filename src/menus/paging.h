#pragma once
// The page turning that the car showroom and the level selector share. A panel shows one entry
// (car or level) k at a time: its picture, its select button when it is unlocked (entry 1
// always is) or else its lock, the forward arrow to k + 1 and the back arrow to k − 1. A step
// turns the page it leaves into the page it leads to by switching only the objects the two pages
// differ in, in a fixed order.
//
// `Panel` gives, for an entry number, pointers to its members (nullptr where the entry has no
// such member, e.g. no lock for entry 1): picture(k), select(k), lock(k), next(k) (the arrow that
// leads to k), back(k) (the arrow that leads to k), unlocked(k), and entries(), the count.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts::paging {

inline void setShown(const Ref<SceneObject>* member, bool shown) {
    if (member && *member) (*member)->setShown(shown);
}

// Member k of a numbered family held as a vector by entry number, from entry `first` on; nullptr
// outside it (the vector holds the members the scene set).
inline Ref<SceneObject>* member(std::vector<Ref<SceneObject>>& family, int k, int first) {
    return k >= first && k < static_cast<int>(family.size()) ? &family[static_cast<std::size_t>(k)]
                                                             : nullptr;
}

// Entry k's select button or lock, by its lock flag (k ≥ 2).
template <class Panel>
void lockDisplay(Panel& p, int k) {
    const bool open = p.unlocked(k);
    setShown(p.lock(k), !open);
    setShown(p.select(k), open);
}

// From the page of K − 1 to the page of K (K = 2 … entries).
template <class Panel>
void forwardStep(Panel& p, int K) {
    setShown(p.next(K), false);
    if (K < p.entries()) setShown(p.next(K + 1), true);
    setShown(p.select(K - 1), false);
    setShown(p.lock(K - 1), false);
    setShown(p.picture(K - 1), false);
    setShown(p.picture(K), true);
    setShown(p.back(K - 1), true);
    if (K >= 3) setShown(p.back(K - 2), false);
    lockDisplay(p, K);
}

// From the page of K + 1 to the page of K (K = 1 … entries − 1).
template <class Panel>
void backStep(Panel& p, int K) {
    setShown(p.next(K + 1), true);
    if (K + 2 <= p.entries()) setShown(p.next(K + 2), false);
    setShown(p.select(K + 1), false);
    setShown(p.lock(K + 1), false);
    setShown(p.picture(K + 1), false);
    setShown(p.picture(K), true);
    setShown(p.back(K), false);
    if (K >= 2) setShown(p.back(K - 1), true);
    if (K >= 2)
        lockDisplay(p, K);
    else
        setShown(p.select(1), true);
}

// The page members and steps of a panel of `count` entries: the fields `picture`1 …, Select1 …,
// Locked2 … and Back1 … (to count − 1) of the vectors `pictures`, Select, Locked and Back, the
// forward arrows Next2 … NextN of Next (N = nextUpTo, at least count), and the operations
// Next2c … and Back1c … that start the steps (forwardStep, backStep).
template <class Panel>
void describePages(TypeBuilder<Panel>& t, const char* picture,
                   std::vector<Ref<SceneObject>> Panel::*pictures, int count, int nextUpTo) {
    auto family = [&t](const char* prefix, std::vector<Ref<SceneObject>> Panel::*members, int from,
                       int to) {
        for (int k = from; k <= to; ++k)
            t.element(prefix + std::to_string(k), members, static_cast<std::size_t>(k));
    };
    family(picture, pictures, 1, count);
    family("Select", &Panel::Select, 1, count);
    family("Locked", &Panel::Locked, 2, count);
    family("Next", &Panel::Next, 2, std::max(count, nextUpTo));
    family("Back", &Panel::Back, 1, count - 1);
    for (int K = 2; K <= count; ++K)
        t.op("Next" + std::to_string(K) + "c", [K](Panel& p) { p.forwardStep(K); });
    for (int K = 1; K < count; ++K)
        t.op("Back" + std::to_string(K) + "c", [K](Panel& p) { p.backStep(K); });
}

}  // namespace ts::paging
