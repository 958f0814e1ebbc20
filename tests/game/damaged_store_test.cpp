// Damaged stored values never lock the player out: a torque that cannot be the engine's counts as
// not set, an unknown free-offer number starts the rotation again, and cash, prices and levels
// stop at the int32 limits instead of wrapping round.
#include <cmath>
#include <cstdint>
#include <limits>

#include "game_fixture.h"

namespace ts::game_testing {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

class DamagedStoreTest : public GameTest {};

// "enginefirst" 1 with a stored torque no engine upgrade can have written: the car drives on the
// base 800 N·m instead of 0 (no run could finish); its bought levels and price stay as stored.
TEST_F(DamagedStoreTest, AStoredTorqueThatCannotBeTheEnginesCountsAsNotSet) {
    struct Case {
        const char* name;
        void (*store)(KeyValueStore&);
        float torque;
    };
    const Case cases[] = {
        {"missing", [](KeyValueStore&) {}, 800.0f},
        {"an int", [](KeyValueStore& s) { s.setInt("engineTorque", 900); }, 800.0f},
        {"not a number", [](KeyValueStore& s) { s.setFloat("engineTorque", std::nanf("")); },
         800.0f},
        {"infinite", [](KeyValueStore& s) { s.setFloat("engineTorque", INFINITY); }, 800.0f},
        {"below the base", [](KeyValueStore& s) { s.setFloat("engineTorque", 799.5f); }, 800.0f},
        {"negative", [](KeyValueStore& s) { s.setFloat("engineTorque", -50.0f); }, 800.0f},
        {"upgraded", [](KeyValueStore& s) { s.setFloat("engineTorque", 850.0f); }, 850.0f},
        {"at the base", [](KeyValueStore& s) { s.setFloat("engineTorque", 800.0f); }, 800.0f},
    };
    for (const Case& c : cases) {
        store().clear();
        store().setInt("enginefirst", 1);
        store().setInt("EngineLevel", 5);
        store().setInt("EngineUpgradePrice", 2100);
        c.store(store());
        load();
        ASSERT_NE(car(), nullptr) << c.name;
        EXPECT_EQ(car()->engineTorque, c.torque) << c.name;
        EXPECT_EQ(car()->EngineLevel, 5) << c.name;
        EXPECT_EQ(car()->EngineUpgradePrice, 2100) << c.name;
        EXPECT_EQ(text("EngineUpgradePrice"), "2100$") << c.name;
    }
}

// An offer number outside 0 … 2 opens the engine's offer and the rotation goes on from there;
// it used to open none, for good.
TEST_F(DamagedStoreTest, AnUnknownFreeOfferNumberStartsTheRotationAgain) {
    for (std::int32_t stored : {3, 7, -1, kMax, kMin}) {
        store().clear();
        store().setInt("freeupgrade", stored);
        load();
        seconds(0.12f);
        EXPECT_TRUE(shown("EngineUpgFree")) << stored;
        EXPECT_FALSE(shown("BoostUpgFree")) << stored;
        EXPECT_FALSE(shown("EarningsUpgFree")) << stored;
        EXPECT_FALSE(car()->freeupg) << stored;
        EXPECT_EQ(store().getInt("freeupgrade", -1), 1) << stored;
        load();
        seconds(0.12f);
        EXPECT_TRUE(shown("BoostUpgFree")) << stored << ": the next load offers the boost";
    }
}

// Cash near the limit stays at the limit after any way out, instead of "-2,147,483,376 $".
TEST_F(DamagedStoreTest, CashStopsAtTheLimitWhateverTheWayOut) {
    enum class Out { Collect, NextLevel, CollectTimesFour };
    struct Way {
        const char* name;
        float kmh;  // a fast pass offers the next level
        Out out;
    };
    const Way ways[] = {{"collect", 200.0f, Out::Collect},
                        {"next level", 215.0f, Out::NextLevel},
                        {"collect x4", 200.0f, Out::CollectTimesFour}};
    for (const Way& w : ways) {
        store().clear();
        store().setInt("Cash", kMax - 100);
        load();
        leave("Finish1", w.kmh);
        switch (w.out) {
            case Out::Collect:
                ASSERT_TRUE(buttonOf("CollectCoinsButton").click());
                break;
            case Out::NextLevel:
                ASSERT_TRUE(buttonOf("nextdoi").click());
                break;
            case Out::CollectTimesFour:
                ads_->ready = true;
                ASSERT_TRUE(buttonOf("CollectRewardedButton").click());
                ads_->answer(AdShowResult::Finished);
                break;
        }
        EXPECT_EQ(store().getInt("Cash", 0), kMax) << w.name;
        frames(2);
        EXPECT_EQ(car()->Cash, kMax) << w.name;
        EXPECT_EQ(text("CashText"), "2,147,483,647 $") << w.name;
    }
}

// A price or level near the limit stays there when the track advances, bought or granted, so a
// price never turns negative (which made every upgrade pay the player).
TEST_F(DamagedStoreTest, PricesAndLevelsStopAtTheLimitOnBothWaysToAnUpgrade) {
    for (bool granted : {false, true}) {
        store().clear();
        store().setInt("enginefirst", 1);
        store().setFloat("engineTorque", 900.0f);
        store().setInt("EngineLevel", kMax);
        store().setInt("EngineUpgradePrice", kMax - 100);
        store().setInt("Cash", kMax);
        store().setInt("freeupgrade", granted ? 0 : 1);
        load();
        seconds(0.12f);
        if (granted) {
            ads_->ready = true;
            ASSERT_TRUE(buttonOf("EngineUpgradeBut").click());
            ads_->answer(AdShowResult::Finished);
        } else {
            ASSERT_TRUE(buttonOf("EngineUpgradeBut").click());
        }
        const char* how = granted ? "granted" : "bought";
        EXPECT_EQ(store().getInt("EngineUpgradePrice", 0), kMax) << how;
        EXPECT_EQ(text("EngineUpgradePrice"), "2147483647$") << how;
        EXPECT_EQ(store().getInt("EngineLevel", 0), kMax) << how;
        EXPECT_EQ(text("EngineLevel"), "LEVEL 2147483647") << how;
        EXPECT_FLOAT_EQ(store().getFloat("engineTorque", 0.0f), 910.0f) << how;
        EXPECT_EQ(car()->Cash, granted ? kMax : 100) << how;
        // A second press costs the whole limit, which the player no longer has after a purchase.
        frames(1);
        car()->EngineUpg();
        EXPECT_EQ(car()->Cash, granted ? 0 : 100) << how;
        EXPECT_GE(car()->EngineUpgradePrice, 0) << how;
    }
}

// The scene's own cash display takes its fixed deductions down to the lower limit, not past it.
TEST_F(DamagedStoreTest, MoneysDeductionsStopAtTheLowerLimit) {
    store().setInt("carselected", 11);  // no car writes the cash
    load();
    SceneObject& shop = engine_->createObject("Menu Cash");
    auto& money = shop.addComponent<Money>();
    store().setInt("Cash", kMin + 100);
    frames(1);
    ASSERT_EQ(money.Cash, kMin + 100);
    money.EngineUpgrade();
    EXPECT_EQ(money.Cash, kMin);
    money.EarningsUpgrade();
    EXPECT_EQ(store().getInt("Cash", 0), kMin);
}

}  // namespace
}  // namespace ts::game_testing
