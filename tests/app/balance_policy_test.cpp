// What the balance tool's fresh player buys: each policy's pick in the shop of a real Level1,
// for cash and prices that make every track the cheapest, the dearest or out of reach in turn.
#include <gtest/gtest.h>

#include <string>

#include "app/balance.h"
#include "app/game_setup.h"
#include "game/car_controller.h"
#include "platform/store/key_value_store.h"

namespace ts::app::balance {
namespace {

constexpr int kEngine = 0, kBoost = 1, kEarnings = 2, kNone = -1;

struct Shop {
    const char* what;
    int cash;
    int prices[3];  // engine, boost, earnings; each already bought once, so the store's is used
    int offer;      // the track whose free offer is open (it only shows a video), -1 none
    int picks[3];   // cheapest, engine-first, boost-first
};

const Shop kShops[] = {
    {"first prices", 10000, {350, 250, 230}, -1, {kEarnings, kEngine, kBoost}},
    {"engine cheapest", 10000, {200, 900, 600}, -1, {kEngine, kEngine, kBoost}},
    {"boost cheapest", 10000, {700, 300, 500}, -1, {kBoost, kEngine, kBoost}},
    {"only the dearest out of reach", 650, {700, 600, 640}, -1, {kBoost, kBoost, kBoost}},
    {"the preferred out of reach", 400, {500, 450, 300}, -1, {kEarnings, kEarnings, kEarnings}},
    {"the cheapest on offer", 10000, {350, 250, 230}, kEarnings, {kBoost, kEngine, kBoost}},
    {"nothing affordable", 100, {350, 250, 230}, -1, {kNone, kNone, kNone}},
};

TEST(BalancePolicy, EachPolicyPicksItsTrackAmongThoseForSale) {
    AppOptions options;
    options.assetsDir = TS_SOURCE_DIR "/assets";
    options.seed = 1;
    for (const Shop& shop : kShops) {
        SCOPED_TRACE(shop.what);
        GameContext game = makeGame(options, GameOptions{.memoryStore = true});
        EngineContext& engine = *game.engine;
        engine.log().setEchoToStderr(false);
        KeyValueStore& store = engine.store();
        const char* keys[3][2] = {{"EngineUpgradePrice", "enginefirst"},
                                  {"BoostUpgradePrice", "boostfirst"},
                                  {"EarningsUpgradePrice", "earningsfirst"}};
        for (int t = 0; t < 3; ++t) {
            store.setInt(keys[t][0], shop.prices[t]);
            store.setInt(keys[t][1], 1);
        }
        store.setFloat("engineTorque", 800.0f);
        store.setInt("Cash", shop.cash);
        // The rotation's offer opens 0.1 s after the car is created.
        store.setInt("freeupgrade", shop.offer < 0 ? 0 : shop.offer);
        ASSERT_TRUE(engine.loadSceneNow("Level1"));
        const int frames = shop.offer < 0 ? 2 : 10;  // before the offer opens, or after
        for (int i = 0; i < frames; ++i) engine.frame(0.02);
        SceneObject* player = engine.findWithTag("Player");
        ASSERT_NE(player, nullptr);
        const VTX_CarControllerV3& car = *player->getComponent<VTX_CarControllerV3>();
        ASSERT_EQ(car.EngineUpgradePrice, shop.prices[kEngine]);
        ASSERT_EQ(car.Cash, shop.cash);
        const Policy policies[] = {Policy::Cheapest, Policy::EngineFirst, Policy::BoostFirst};
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(pickUpgrade(car, policies[p]), shop.picks[p]) << toString(policies[p]);
    }
}

}  // namespace
}  // namespace ts::app::balance
