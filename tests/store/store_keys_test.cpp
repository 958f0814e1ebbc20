// Every key the game reads, on a fresh installation, must come back as the reader's own
// "when absent" value; and keys of similar names or the other type must not collide.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/key_value_store.h"
#include "platform/store/sqlite_store.h"
#include "store_test_support.h"

namespace ts {
namespace {

using testing_support::ErrorLog;
using testing_support::TempDir;

struct KeyRow {
    std::string key;
    ValueType type;
    int32_t intWhenAbsent;  // what the reader passes (int keys)
    float floatWhenAbsent;  // what the reader passes (float keys)
};

// The game's keys with the value each reader passes on a fresh installation. "Cash" passes the
// reading behaviour's own starting cash and the tuning keys the car's current wheel values, so
// those rows use values that are not 0.
std::vector<KeyRow> gameKeys() {
    std::vector<KeyRow> rows = {
        {"levelreach", ValueType::Int, 0, 0},
        {"starts", ValueType::Int, 0, 0},
        {"resetint", ValueType::Int, 0, 0},
        {"carselected", ValueType::Int, 0, 0},
        {"Cash", ValueType::Int, 1500, 0},
        {"EngineLevel", ValueType::Int, 0, 0},
        {"BoostLevel", ValueType::Int, 0, 0},
        {"EarningsLevel", ValueType::Int, 0, 0},
        {"EngineUpgradePrice", ValueType::Int, 0, 0},
        {"BoostUpgradePrice", ValueType::Int, 0, 0},
        {"EarningsUpgradePrice", ValueType::Int, 0, 0},
        {"enginefirst", ValueType::Int, 0, 0},
        {"boostfirst", ValueType::Int, 0, 0},
        {"earningsfirst", ValueType::Int, 0, 0},
        {"engineTorque", ValueType::Float, 0, 0.0f},
        {"Boost", ValueType::Float, 0, 0.0f},
        {"earnings", ValueType::Float, 0, 0.0f},
        {"freeupgrade", ValueType::Int, 0, 0},
        {"graphics", ValueType::Int, 0, 0},
        {"audioo", ValueType::Int, 0, 0},
        {"rate", ValueType::Int, 0, 0},
        {"Car3_FrontCamber", ValueType::Float, 0, -1.25f},
        {"Car3_RearCamber", ValueType::Float, 0, 2.5f},
        {"Car3_FrontSuspensionsDistance", ValueType::Float, 0, 0.2f},
        {"Car3_RearSuspensionsDistance", ValueType::Float, 0, 0.15f},
    };
    for (int n = 2; n <= 6; ++n)
        rows.push_back({"lockedlvl" + std::to_string(n), ValueType::Int, 0, 0});
    for (int n = 2; n <= 10; ++n)
        rows.push_back({"locked" + std::to_string(n), ValueType::Int, 0, 0});
    return rows;
}

struct StoreKind {
    const char* name;
    // Makes a store in `dir` (unused by the memory store).
    std::function<std::unique_ptr<KeyValueStore>(const TempDir& dir, ErrorLog& log)> make;
};

class FreshStore : public ::testing::TestWithParam<StoreKind> {
  protected:
    std::unique_ptr<KeyValueStore> make() { return GetParam().make(dir_, log_); }
    TempDir dir_;
    ErrorLog log_;
};

TEST_P(FreshStore, EveryKeyReadsAsItsWhenAbsentValue) {
    auto store = make();
    for (const KeyRow& row : gameKeys()) {
        SCOPED_TRACE(row.key);
        EXPECT_FALSE(store->has(row.key));
        if (row.type == ValueType::Int) {
            EXPECT_EQ(store->getInt(row.key, row.intWhenAbsent), row.intWhenAbsent);
        } else {
            EXPECT_EQ(store->getFloat(row.key, row.floatWhenAbsent), row.floatWhenAbsent);
        }
    }
    EXPECT_TRUE(store->entries().empty());
    EXPECT_EQ(log_.count(), 0u);
}

TEST_P(FreshStore, KeysAreExactCaseSensitiveAndTyped) {
    auto store = make();
    store->setFloat("Boost", 0.02f);
    store->setInt("BoostLevel", 3);
    store->setFloat("earnings", 1.0f);
    store->setInt("EarningsLevel", 2);
    store->setInt("Cash", 10);
    EXPECT_EQ(store->getFloat("Boost", -1.0f), 0.02f);
    EXPECT_EQ(store->getInt("BoostLevel", -1), 3);
    EXPECT_EQ(store->getFloat("earnings", -1.0f), 1.0f);
    EXPECT_EQ(store->getInt("EarningsLevel", -1), 2);
    EXPECT_EQ(store->getInt("cash", 77), 77);        // other case: another key
    EXPECT_EQ(store->getInt("Cash ", 77), 77);       // trailing space: another key
    EXPECT_EQ(store->getInt("Boost", 77), 77);       // float key read as int: absent
    EXPECT_EQ(store->getFloat("Cash", 7.5f), 7.5f);  // int key read as float: absent
    // Writing the other type replaces value and type.
    store->setInt("Boost", 4);
    EXPECT_EQ(store->getInt("Boost", 77), 4);
    EXPECT_EQ(store->getFloat("Boost", 7.5f), 7.5f);
    const auto all = store->entries();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.front().key, "Boost");  // sorted
    EXPECT_EQ(all.front().type, ValueType::Int);
}

TEST_P(FreshStore, ClearRemovesEverything) {
    auto store = make();
    store->setInt("locked2", 1);
    store->setFloat("engineTorque", 10.0f);
    store->clear();
    EXPECT_FALSE(store->has("locked2"));
    EXPECT_EQ(store->getFloat("engineTorque", 5.0f), 5.0f);
    store->setInt("locked3", 1);  // usable afterwards
    EXPECT_EQ(store->getInt("locked3", 0), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, FreshStore,
    ::testing::Values(
        StoreKind{"Memory",
                  [](const TempDir&, ErrorLog&) -> std::unique_ptr<KeyValueStore> {
                      return std::make_unique<MemoryStore>();
                  }},
        StoreKind{"Sqlite",
                  [](const TempDir& dir, ErrorLog& log) -> std::unique_ptr<KeyValueStore> {
                      return std::make_unique<SqliteProgressStore>(dir.db(), log.sink());
                  }},
        // A database file that exists but holds no keys yet (the game ran once, wrote nothing).
        StoreKind{"SqliteReopened",
                  [](const TempDir& dir, ErrorLog& log) -> std::unique_ptr<KeyValueStore> {
                      { SqliteProgressStore first(dir.db(), log.sink()); }
                      return std::make_unique<SqliteProgressStore>(dir.db(), log.sink());
                  }}),
    [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ts
