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
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts::paging {

inline void setShown(const Ref<SceneObject>* member, bool shown) {
    if (member && *member) (*member)->setShown(shown);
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

}  // namespace ts::paging
