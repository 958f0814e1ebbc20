/*
 * Copies the table into a list sorted by key, so the result does not depend on the hash map's
 * iteration order.
 */
#include "platform/store/value_table.h"

#include <algorithm>

namespace ts {

std::vector<StoreEntry> ValueTable::entries() const {
    std::vector<StoreEntry> out;
    out.reserve(map_.size());
    for (const auto& [key, slot] : map_) {
        StoreEntry e{key, slot.value.type, 0, 0.0f};
        if (slot.value.type == ValueType::Int) {
            e.i = slot.value.asInt();
        } else {
            e.f = slot.value.asFloat();
        }
        out.push_back(std::move(e));
    }
    // Map keys are unique, so no two entries tie.
    std::sort(out.begin(), out.end(),
              [](const StoreEntry& a, const StoreEntry& b) { return a.key < b.key; });
    return out;
}

}  // namespace ts
