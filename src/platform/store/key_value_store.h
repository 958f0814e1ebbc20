#pragma once
// The progress store: the game's only memory between scenes and between launches.
//
// A map from case-sensitive text keys to one int32 or one float each. Reads pass the value to
// use when the key is absent; writes are visible to the next read at once. Implementations never
// report errors to callers: the game carries on whatever happens to the storage underneath.
//
// Threading: one owner thread (the game's main thread) makes every call. Implementations may
// persist on a thread of their own; that is invisible to callers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/value_table.h"

namespace ts {

class KeyValueStore {
  public:
    using Entry = StoreEntry;
    virtual ~KeyValueStore() = default;

    // The stored value, or `whenAbsent` when the key is absent or holds the other type.
    virtual int32_t getInt(std::string_view key, int32_t whenAbsent) const = 0;
    virtual float getFloat(std::string_view key, float whenAbsent) const = 0;

    // Replaces any earlier value (and type) of the key.
    virtual void setInt(std::string_view key, int32_t value) = 0;
    virtual void setFloat(std::string_view key, float value) = 0;

    virtual bool has(std::string_view key) const = 0;

    // Every key with its value, sorted by key. For tools and dumps; the game never enumerates.
    virtual std::vector<StoreEntry> entries() const = 0;

    // Makes every write so far durable before returning. Called on pause, scene load, exit.
    virtual void flush() = 0;

    // Removes every key, persistently. For tools only.
    virtual void clear() = 0;
};

// Values kept in memory only: tests and headless runs without a data folder.
class MemoryStore final : public KeyValueStore {
  public:
    int32_t getInt(std::string_view key, int32_t whenAbsent) const override {
        return table_.getInt(key, whenAbsent);
    }
    float getFloat(std::string_view key, float whenAbsent) const override {
        return table_.getFloat(key, whenAbsent);
    }
    void setInt(std::string_view key, int32_t value) override {
        table_.set(key, StoredValue::ofInt(value));
    }
    void setFloat(std::string_view key, float value) override {
        table_.set(key, StoredValue::ofFloat(value));
    }
    bool has(std::string_view key) const override { return table_.find(key) != nullptr; }
    std::vector<StoreEntry> entries() const override { return table_.entries(); }
    void flush() override {}
    void clear() override { table_.clear(); }

  private:
    ValueTable table_;
};

}  // namespace ts
