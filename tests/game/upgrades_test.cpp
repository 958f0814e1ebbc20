// The upgrade shop on Level1: paid upgrades, the free offer's rotation and grant, the button
// rules, and the cash behaviour with its unchecked deductions.
#include "game_fixture.h"
#include "vehicle/vtx_settings.h"

namespace ts::game_testing {
namespace {

class UpgradesTest : public GameTest {};

// The composed record's game-layer starting values that the creation steps and the per-frame
// button rule rely on.
TEST(GameLayerRecord, StartingValuesTheSetUpReliesOn) {
    VTX_CarControllerV3 c;
    EXPECT_TRUE(c.useGameLayer);
    // The earnings price default differs from the set-up's 230 on purpose.
    EXPECT_EQ(c.EarningsUpgradePrice, 220);
    EXPECT_TRUE(c.freeupg) << "unaffordable buttons are greyed until a free offer opens";
    EXPECT_FLOAT_EQ(c.t, 2.0f);
    EXPECT_FLOAT_EQ(c.boost, 2.0f);
}

// The game layer's creation steps run after the handling preset: the drift preset raises the
// torque to 2000 N·m, and the game layer still drives the car with 800 until the first upgrade.
TEST_F(UpgradesTest, TheGameLayersTorqueReplacesTheHandlingPresets) {
    auto drift = std::make_shared<VTX_Settings>(*vtxSettingsStore(*engine_).get(*engine_));
    drift->behaviorType = BehaviorType::Drift;
    vtxSettingsStore(*engine_).set(drift);
    load();
    ASSERT_NE(car(), nullptr);
    EXPECT_GE(car()->origtorque, 2000.0f) << "what the preset left";
    EXPECT_EQ(car()->engineTorque, 800.0f);
}

struct TrackCase {
    const char* name;
    void (VTX_CarControllerV3::*buy)();
    const char* button;
    const char* levelTag;
    const char* priceTag;
    const char* priceKey;
    const char* effectKey;
    float VTX_CarControllerV3::*effect;
    int prices[4];
    float effects[4];  // before the first purchase, then after each
};

const TrackCase kTrackCases[] = {
    {"engine",
     &VTX_CarControllerV3::EngineUpg,
     "EngineUpgradeBut",
     "EngineLevel",
     "EngineUpgradePrice",
     "EngineUpgradePrice",
     "engineTorque",
     &VTX_CarControllerV3::engineTorque,
     {350, 700, 1050, 1400},
     {800.0f, 810.0f, 820.0f, 830.0f}},
    {"boost",
     &VTX_CarControllerV3::BoostUpg,
     "BoostUpgradeBut",
     "BoostLevel",
     "BoostUpgradePrice",
     "BoostUpgradePrice",
     "Boost",
     &VTX_CarControllerV3::boost,
     {250, 500, 750, 1000},
     {2.0f, 2.02f, 2.04f, 2.06f}},
    {"earnings",
     &VTX_CarControllerV3::EarningsUpg,
     "EarningsUpgradeBut",
     "EarningsLevel",
     "EarningsUpgradePrice",
     "EarningsUpgradePrice",
     "earnings",
     &VTX_CarControllerV3::earnings,
     {230, 480, 730, 980},
     {0.0f, 1.0f, 2.0f, 3.0f}},
};

// A fresh install shows LEVEL 0 and the first prices; each purchase takes the price before it,
// raises level, price and effect, and a reload reads them all back.
TEST_F(UpgradesTest, PurchasesFollowThePriceAndEffectSequencesAndSurviveAReload) {
    for (const TrackCase& t : kTrackCases) {
        store().clear();
        // The scene's free offer is on the next track, out of this one's way.
        store().setInt("freeupgrade", static_cast<int>((&t - kTrackCases + 1) % 3));
        load();
        VTX_CarControllerV3* c = car();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(text(t.levelTag), "LEVEL 0") << t.name;
        EXPECT_EQ(text(t.priceTag), std::to_string(t.prices[0]) + "$") << t.name;
        EXPECT_FLOAT_EQ(c->*t.effect, t.effects[0]) << t.name;
        const int start = 5000;
        c->Cash = start;
        frames(1);  // the buttons follow the cash every frame
        int spent = 0;
        for (int k = 1; k <= 3; ++k) {
            ASSERT_TRUE(buttonOf(t.button).click()) << t.name;
            spent += t.prices[k - 1];
            EXPECT_EQ(c->Cash, start - spent) << t.name << " purchase " << k;
            EXPECT_EQ(text(t.levelTag), "LEVEL " + std::to_string(k)) << t.name;
            EXPECT_EQ(text(t.priceTag), std::to_string(t.prices[k]) + "$") << t.name;
            EXPECT_EQ(store().getInt(t.priceKey, 0), t.prices[k]) << t.name;
            EXPECT_FLOAT_EQ(c->*t.effect, t.effects[k]) << t.name;
            EXPECT_FLOAT_EQ(store().getFloat(t.effectKey, 0.0f), t.effects[k]) << t.name;
        }
        EXPECT_TRUE(c->freeupg);
        load();
        EXPECT_EQ(car()->Cash, start - spent) << t.name;
        EXPECT_EQ(text(t.levelTag), "LEVEL 3") << t.name;
        EXPECT_EQ(text(t.priceTag), std::to_string(t.prices[3]) + "$") << t.name;
        EXPECT_FLOAT_EQ(car()->*t.effect, t.effects[3]) << t.name;
    }
}

// Until the first engine upgrade every car has 800 N·m whatever its own torque; the first
// upgrade stores exactly 810 and every car created afterwards uses it.
TEST_F(UpgradesTest, EngineTorqueIs800UntilTheFirstUpgradeThenTheStoredValue) {
    store().setInt("Cash", 350);
    store().setInt("EngineUpgradePrice", 9999);  // ignored until the first upgrade
    store().setFloat("engineTorque", 5.0f);
    load();
    VTX_CarControllerV3& c = *car();
    EXPECT_FLOAT_EQ(c.origtorque, 2000.0f) << "the car's own torque";
    EXPECT_EQ(c.engineTorque, 800.0f);
    EXPECT_EQ(c.EngineUpgradePrice, 350);
    c.EngineUpg();
    EXPECT_EQ(c.Cash, 0) << "cash equal to the price buys it";
    EXPECT_EQ(store().getFloat("engineTorque", 0.0f), 810.0f);
    EXPECT_EQ(store().getInt("enginefirst", 0), 1);
    c.EngineUpg();
    EXPECT_EQ(c.EngineLevel, 1) << "too little cash: nothing happens";
    EXPECT_EQ(c.Cash, 0);
    load();
    EXPECT_EQ(car()->engineTorque, 810.0f);
}

// Successive loads offer engine, boost, earnings and the engine again; the rotation advances
// when the offer opens, 0.1 s after creation.
TEST_F(UpgradesTest, TheFreeOfferRotatesOverFourLoads) {
    const char* badges[] = {"EngineUpgFree", "BoostUpgFree", "EarningsUpgFree", "EngineUpgFree"};
    const char* prices[] = {"EngineUpgradePrice", "BoostUpgradePrice", "EarningsUpgradePrice",
                            "EngineUpgradePrice"};
    const int next[] = {1, 2, 0, 1};
    for (int load_ = 0; load_ < 4; ++load_) {
        load();
        EXPECT_FALSE(shown(badges[load_])) << "not before 0.1 s";
        seconds(0.12f);
        for (const char* b : {"EngineUpgFree", "BoostUpgFree", "EarningsUpgFree"})
            EXPECT_EQ(shown(b), b == std::string(badges[load_])) << "load " << load_ << " " << b;
        EXPECT_FALSE(shown(prices[load_])) << load_;
        EXPECT_EQ(store().getInt("freeupgrade", -1), next[load_]) << load_;
        EXPECT_FALSE(car()->freeupg);
    }
}

// The free grant raises the track like a purchase, takes no cash, and puts the paid action back
// on a greyed button; a skipped video leaves the offer open.
TEST_F(UpgradesTest, AFinishedFreeVideoGrantsTheUpgradeWithoutCash) {
    load();
    seconds(0.12f);
    VTX_CarControllerV3& c = *car();
    Button& engine = buttonOf("EngineUpgradeBut");
    EXPECT_TRUE(engine.interactable) << "the offer makes its button pressable without cash";
    EXPECT_FALSE(buttonOf("BoostUpgradeBut").interactable) << "disabled before the offer opened";
    EXPECT_EQ(anyTagged("EngineUpgradeBut")->getComponent<ClipAnimation>()->playingClip(),
              "EngineUpgBut");
    engine.click();
    EXPECT_EQ(ads_->shows, 0) << "not ready: nothing";
    ads_->ready = true;
    engine.click();
    ASSERT_EQ(ads_->pending.size(), 1u);
    EXPECT_EQ(ads_->pending.front().placement, "RewardEngineFree");
    ads_->answer(AdShowResult::Skipped);
    EXPECT_EQ(c.EngineLevel, 0);
    EXPECT_TRUE(shown("EngineUpgFree"));
    engine.click();
    ads_->answer(AdShowResult::Finished);
    EXPECT_EQ(c.EngineLevel, 1);
    EXPECT_EQ(c.EngineUpgradePrice, 700);
    EXPECT_EQ(c.engineTorque, 810.0f);
    EXPECT_EQ(c.Cash, 0);
    EXPECT_EQ(store().getInt("enginefirst", 0), 1);
    EXPECT_FALSE(shown("EngineUpgFree"));
    EXPECT_TRUE(shown("EngineUpgradePrice"));
    EXPECT_EQ(text("EngineUpgradePrice"), "700$");
    EXPECT_TRUE(c.freeupg);
    frames(1);
    EXPECT_FALSE(engine.interactable) << "700 is beyond the cash: greyed every frame";
    // The paid action is back: with cash it buys, and no video is asked for.
    c.Cash = 700;
    frames(1);
    ASSERT_TRUE(engine.click());
    EXPECT_EQ(c.EngineLevel, 2);
    EXPECT_EQ(c.Cash, 0);
    EXPECT_EQ(ads_->shows, 2);
}

// While an offer is open and nothing was obtained, unaffordable buttons are left as they are;
// once something was, they are greyed every frame and their rotation reset.
TEST_F(UpgradesTest, UnaffordableButtonsAreLeftAloneOnlyWhileTheOfferIsOpen) {
    load();
    seconds(0.12f);
    VTX_CarControllerV3& c = *car();
    Button& boost = buttonOf("BoostUpgradeBut");
    boost.interactable = true;  // as something else left it
    SceneObject& boostObject = *anyTagged("BoostUpgradeBut");
    boostObject.setRotation(glm::angleAxis(0.3f, glm::vec3(0, 0, 1)));
    frames(2);
    EXPECT_TRUE(boost.interactable);
    c.Cash = 250;
    frames(1);
    EXPECT_TRUE(boost.interactable);
    EXPECT_EQ(boostObject.getComponent<ClipAnimation>()->playingClip(), "BoostUpgradeBut");
    ASSERT_TRUE(boost.click());
    EXPECT_TRUE(c.freeupg);
    frames(1);
    EXPECT_FALSE(boost.interactable);
    EXPECT_FALSE(boostObject.getComponent<ClipAnimation>()->playing());
    EXPECT_FLOAT_EQ(boostObject.rotation().w, 1.0f);
    EXPECT_FALSE(buttonOf("EngineUpgradeBut").interactable)
        << "the open offer's own button is greyed too once something was bought";
}

// Money on its own (no car writes the cash here: the stored car number spawns none).
TEST_F(UpgradesTest, MoneyShowsAndStoresTheCashAndItsDeductionsGoBelowZero) {
    store().setInt("carselected", 11);
    load();
    ASSERT_EQ(car(), nullptr);
    SceneObject& shop = engine_->createObject("Menu Cash");
    auto& label = engine_->createObject("Menu Cash Text", &shop).addComponent<TextWidget>();
    auto& money = shop.addComponent<Money>();
    money.Cashtext.reset(&label);
    money.Cash = 40;  // the value read when the store has none
    frames(1);
    EXPECT_EQ(money.Cash, 40);
    EXPECT_EQ(label.text, "40 $");
    EXPECT_EQ(ads_->lastGameId.empty(), false) << "the service is initialised";
    money.EngineUpgrade();
    EXPECT_EQ(store().getInt("Cash", 0), -310);
    money.BoostUpgrade();
    money.EarningsUpgrade();
    EXPECT_EQ(money.Cash, -880);
    frames(1);
    EXPECT_EQ(label.text, "-880 $");
    EXPECT_EQ(store().getInt("Cash", 0), -880);
    store().setInt("carselected", 1);
    load();
    ASSERT_NE(car(), nullptr);
    EXPECT_EQ(car()->Cash, -880);
    EXPECT_EQ(text("CashText"), "-880 $");
    EXPECT_FALSE(buttonOf("EngineUpgradeBut").interactable);
}

}  // namespace
}  // namespace ts::game_testing
