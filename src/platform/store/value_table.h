#pragma once
// In-memory key table shared by the store implementations.
//
// Lookups take a std::string_view and do not allocate when the key exists (heterogeneous lookup),
// so the per-frame "Cash" write costs a hash and a compare.
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ts {

enum class ValueType : uint8_t { Int = 1, Float = 2 };  // also the on-disk type codes

// One value; `bits` holds the int32 or the float's bit pattern, so "unchanged" means
// bit-identical (a write of -0.0 over 0.0, or of another NaN, counts as a change).
struct StoredValue {
    ValueType type = ValueType::Int;
    uint32_t bits = 0;

    static StoredValue ofInt(int32_t v) { return {ValueType::Int, std::bit_cast<uint32_t>(v)}; }
    static StoredValue ofFloat(float v) { return {ValueType::Float, std::bit_cast<uint32_t>(v)}; }
    int32_t asInt() const { return std::bit_cast<int32_t>(bits); }
    float asFloat() const { return std::bit_cast<float>(bits); }
    friend bool operator==(const StoredValue&, const StoredValue&) = default;
};

struct StoreEntry {
    std::string key;
    ValueType type = ValueType::Int;
    int32_t i = 0;   // when type is Int
    float f = 0.0f;  // when type is Float
};

struct TransparentStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};

class ValueTable {
  public:
    struct Slot {
        StoredValue value;
        bool dirty = false;  // changed since it was last persisted
    };
    using Map = std::unordered_map<std::string, Slot, TransparentStringHash, std::equal_to<>>;

    const Slot* find(std::string_view key) const {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second;
    }
    Slot* find(std::string_view key) {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second;
    }

    int32_t getInt(std::string_view key, int32_t whenAbsent) const {
        const Slot* s = find(key);
        return s && s->value.type == ValueType::Int ? s->value.asInt() : whenAbsent;
    }
    float getFloat(std::string_view key, float whenAbsent) const {
        const Slot* s = find(key);
        return s && s->value.type == ValueType::Float ? s->value.asFloat() : whenAbsent;
    }

    // Stores `value` and marks it dirty; returns false (and marks nothing) when the key already
    // holds exactly this value.
    bool set(std::string_view key, StoredValue value) {
        if (Slot* s = find(key)) {
            if (s->value == value) return false;
            s->value = value;
            s->dirty = true;
            return true;
        }
        map_.emplace(std::string(key), Slot{value, true});
        return true;
    }

    // Adds a value read from storage; a key already in memory keeps its (newer) value.
    void loadIfAbsent(std::string_view key, StoredValue value) {
        if (!find(key)) map_.emplace(std::string(key), Slot{value, false});
    }

    std::vector<StoreEntry> entries() const;
    void clear() { map_.clear(); }

    Map& slots() { return map_; }
    const Map& slots() const { return map_; }

  private:
    Map map_;
};

}  // namespace ts
