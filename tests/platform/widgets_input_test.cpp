// Buttons' click actions, the other state models, and the input model.
#include "engine_fixture.h"

namespace ts::testing {
namespace {

using ::testing::ElementsAre;

// Checks the engine's buttons, effect and clip state, keyboard and axis input, and random numbers.
// For buttons, a recording component writes a trace line when one of its operations runs, so a
// test clicks and then compares the trace with the expected order. The effect tests advance engine
// frames, while the input tests drive an Input object by hand: set keys, call update() for axes,
// and call endFrame() to close a frame. Expected values are worked out from fixed rates and key
// numbers.
class Shop : public Recorder {
  public:
    using Recorder::Recorder;
    void EngineUpg() { add("EngineUpg"); }
    void EngineFree() { add("EngineFree"); }
    void Collect() { add("Collect"); }
    // Collect alone is registered as an operation, so a scene file can bind it by name. The other
    // two are bound from code through member pointers and need no entry.
    static void describe(TypeBuilder<Shop>& t) {
        t.field("id", &Shop::id).op("Collect", &Shop::Collect);
    }
};

class ButtonTest : public EngineTest {
  protected:
    // The type must be registered before the component is added. Frame recording is switched off
    // and the trace cleared at the end, so that a test sees its own clicks and nothing from the
    // setup.
    ButtonTest() {
        engine_->types().add<Shop>("Shop");
        SceneObject& o = engine_->createObject("Shop");
        shop = &o.addComponent<Shop>("shop");
        shop->recordFrames = false;
        button = &engine_->createObject("UpgradeButton").addComponent<Button>();
        trace().clear();
    }
    Shop* shop;
    Button* button;
};

TEST_F(ButtonTest, ClickRunsActionsInOrderAndRemoveTakesOneOut) {
    button->addAction(*shop, &Shop::EngineUpg);
    button->addAction(*shop, &Shop::EngineFree);
    button->addAction(*shop, &Shop::EngineUpg);
    EXPECT_TRUE(button->click());
    EXPECT_THAT(traceOf("shop:"), ElementsAre("EngineUpg", "EngineFree", "EngineUpg"));
    trace().clear();
    // Takes out the first match and not every match: EngineUpg, EngineFree, EngineUpg becomes
    // EngineFree, EngineUpg.
    button->removeAction(*shop, &Shop::EngineUpg);
    button->click();
    EXPECT_THAT(traceOf("shop:"), ElementsAre("EngineFree", "EngineUpg"));
    trace().clear();
    button->removeAction(*shop, &Shop::Collect);  // not there: nothing happens
    button->removeAllActions();
    button->click();
    EXPECT_TRUE(traceOf("shop:").empty());
}

TEST_F(ButtonTest, HiddenOrNonInteractableButtonsDoNothing) {
    button->addAction(*shop, &Shop::EngineUpg);
    button->interactable = false;
    EXPECT_FALSE(button->click());
    button->interactable = true;
    // interactable is set back to true first, so the refusal that follows can come only from the
    // object being hidden.
    button->object().setShown(false);
    EXPECT_FALSE(button->click());
    EXPECT_TRUE(traceOf("shop:").empty());
}

TEST_F(ButtonTest, AnActionOfADestroyedOwnerIsSkippedNotCalled) {
    SceneObject& gone = engine_->createObject("Gone");
    Shop& other = gone.addComponent<Shop>("other");
    button->addAction(other, &Shop::EngineUpg);
    button->addAction(*shop, &Shop::Collect);
    engine_->destroy(gone);
    // Runs a frame so that the destruction has been carried out before the click; the trace is
    // cleared afterwards to drop what that frame recorded.
    frames(1);
    trace().clear();
    button->click();
    EXPECT_THAT(trace(), ElementsAre("shop:Collect"));
}

TEST_F(ButtonTest, AuthoredActionsBindOperationsByName) {
    // The action under Typo misspells the operation and is reported when the scene loads, yet the
    // load succeeds and the other button works. Its entry also leaves out the component type, so
    // the operation is looked up on the target by name alone.
    writeAsset("Scenes/S.json", R"({"objects": [
        {"name": "Logic", "components": [{"type": "Shop", "id": "logic"}]},
        {"name": "Collect", "components": [{"type": "Button",
            "onClick": [{"target": "Logic", "type": "Shop", "op": "Collect"}]}]},
        {"name": "Typo", "components": [{"type": "Button",
            "onClick": [{"target": "Logic", "op": "Colect"}]}]}]})");
    ASSERT_TRUE(engine_->loadSceneNow("S"));
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 1u);
    EXPECT_NE(engine_->log().captured().back().text.find("has no operation Colect"),
              std::string::npos);
    trace().clear();
    engine_->find("Collect")->getComponent<Button>()->click();
    EXPECT_THAT(trace(), ElementsAre("logic:Collect"));
    // Remove-all clears what code appended; the scene's own actions stay.
    auto* b = engine_->find("Collect")->getComponent<Button>();
    b->removeAllActions();
    trace().clear();
    b->click();
    EXPECT_THAT(trace(), ElementsAre("logic:Collect"));
}

TEST_F(EngineTest, StateModelsKeepTheirState) {
    SceneObject& o = engine_->createObject("Fx");
    auto& fx = o.addComponent<ParticleEffect>();
    EXPECT_FALSE(fx.playing());
    fx.play();
    EXPECT_TRUE(fx.playing());
    fx.stop();
    EXPECT_FALSE(fx.playing());
    auto& anim = o.addComponent<ClipAnimation>();
    anim.clips = {"RewBut", "FinishPanel"};
    EXPECT_TRUE(anim.play("RewBut"));
    EXPECT_EQ(anim.playingClip(), "RewBut");
    // An unknown clip is refused and leaves the current clip playing, instead of stopping it.
    EXPECT_FALSE(anim.play("Nope"));
    EXPECT_EQ(anim.playingClip(), "RewBut");
    SceneObject& lit = engine_->createObject("Sparks");
    // The object is hidden before the effect is added, so playOnEnable can be set before the
    // object first becomes active.
    lit.setShown(false);
    auto& auto_ = lit.addComponent<ParticleEffect>();
    auto_.playOnEnable = true;
    EXPECT_FALSE(auto_.playing());
    lit.setShown(true);
    EXPECT_TRUE(auto_.playing()) << "play-on-enable starts when it becomes active";
}

TEST_F(EngineTest, AOneShotParticleBurstEndsAfterItsDuration) {
    auto& burst = engine_->createObject("Spark").addComponent<ParticleEffect>();
    burst.loop = false;
    burst.duration = 0.1f;
    frames(1);
    burst.play();
    // Four frames stay short of the 0.1 s duration and the fifth reaches it.
    frames(4);
    EXPECT_TRUE(burst.playing());
    frames(1);
    EXPECT_FALSE(burst.playing()) << "stopped after 0.1 s";
    burst.play();
    EXPECT_TRUE(burst.playing()) << "and can fire again";
    auto& looping = engine_->createObject("Smoke").addComponent<ParticleEffect>();
    looping.play();
    frames(100);
    EXPECT_TRUE(looping.playing());
}

TEST(InputTest, KeyEdgesLastOneFrame) {
    Input in;
    in.setKey("space", true);
    EXPECT_TRUE(in.key("space"));
    EXPECT_TRUE(in.keyDown("space"));
    // endFrame() ends the pressed edge but not the held state, so key() stays true while keyDown()
    // turns false. A release works the same way: keyUp() holds until the next endFrame().
    in.endFrame();
    EXPECT_TRUE(in.key("space"));
    EXPECT_FALSE(in.keyDown("space"));
    in.setKey("space", false);
    EXPECT_TRUE(in.keyUp("space"));
    EXPECT_FALSE(in.key("space"));
    in.endFrame();
    EXPECT_FALSE(in.keyUp("space"));
    in.setPointer(true);
    EXPECT_TRUE(in.pointerDown());
    EXPECT_TRUE(in.pointer());
    in.endFrame();
    in.setPointer(false);
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.pointer());
}

// The axis moves 3 units per second both ways. Up for 0.1 s gives 0.3; another 0.5 s would give
// 1.8 and is capped at 1. Letting go for 0.2 s takes off 0.6 and leaves 0.4. Pressing the opposite
// key drops that rest to zero at once, so 0.1 s gives -0.3, where a plain ramp would still be at
// 0.1.
TEST(InputTest, AxesRampWithSensitivityAndReturnWithGravity) {
    Input in;
    in.setKey("up", true);
    in.update(0.1f);
    EXPECT_NEAR(in.axis("Vertical"), 0.3f, 1e-5f);
    // The raw axis does not ramp: it shows the full target while the smoothed one is still at 0.3.
    EXPECT_EQ(in.axisRaw("Vertical"), 1.0f);
    in.update(0.5f);
    EXPECT_EQ(in.axis("Vertical"), 1.0f) << "never past the target";
    in.setKey("up", false);
    in.update(0.2f);
    EXPECT_NEAR(in.axis("Vertical"), 0.4f, 1e-5f);
    in.setKey("s", true);  // the opposite key snaps through zero first
    in.update(0.1f);
    EXPECT_NEAR(in.axis("Vertical"), -0.3f, 1e-5f);
    in.setKey("s", false);
    in.setKey("left", true);
    in.setKey("right", true);  // both held cancel
    in.update(1.0f);
    EXPECT_EQ(in.axis("Horizontal"), 0.0f);
    in.setAxisOverride("Horizontal", 0.25f);
    // At 3 units per second this short step could reach only 0.03, so 0.25 shows that the override
    // skips the ramp.
    in.update(0.01f);
    EXPECT_EQ(in.axis("Horizontal"), 0.25f);
    EXPECT_EQ(in.axis("Unknown"), 0.0f);
}

TEST(InputTest, KeyNumbersAndNamesRoundTrip) {
    const std::pair<int, const char*> rows[] = {{32, "space"}, {97, "a"},   {122, "z"},
                                                {49, "1"},     {273, "up"}, {276, "left"},
                                                {282, "f1"},   {284, "f3"}, {304, "left shift"}};
    for (auto [code, name] : rows) {
        EXPECT_EQ(keyName(code), name) << code;
        EXPECT_EQ(keyCode(name), code) << name;
    }
    // Zero and the empty name mean "no key", so a failed lookup in either direction gives a value
    // that matches no real key.
    EXPECT_EQ(keyName(0), "");
    EXPECT_EQ(keyCode("nope"), 0);
    Input in;
    in.setKey("space", true);
    EXPECT_TRUE(in.key(32));
    EXPECT_TRUE(in.keyDown(keyCode("space")));
}

TEST(InputTest, NumberedKeyQueriesMatchNamedOnes) {
    // Every key number answers as its name does: held, pressed and released this frame, and
    // no key for a number without a name.
    Input in;
    for (const char* name : {"space", "a", "z", "1", "left shift", "f1", "f9", "f10", "f12"})
        in.setKey(name, true);
    // Ends the press edges of the first group, so the changes below put three states into one
    // frame: keys merely held, "a" and "f10" just released, and "q" just pressed.
    in.endFrame();
    for (const char* name : {"a", "f10"}) in.setKey(name, false);
    in.setKey("q", true);
    // The range also covers numbers without a name; for those keyName() gives an empty string,
    // which must answer false just as the number does.
    for (int code = 0; code < 400; ++code) {
        const std::string name = keyName(code);
        EXPECT_EQ(in.key(code), in.key(name)) << code;
        EXPECT_EQ(in.keyDown(code), in.keyDown(name)) << code;
        EXPECT_EQ(in.keyUp(code), in.keyUp(name)) << code;
    }
    // Fixed answers are needed besides the loop, which would also pass if number and name were
    // wrong in the same way. 97 and 291 are the released "a" and "f10"; 113 is the newly pressed
    // "q".
    const std::pair<int, bool> held[] = {{32, true},  {97, false}, {113, true}, {291, false},
                                         {293, true}, {290, true}, {304, true}, {0, false}};
    for (auto [code, isHeld] : held) EXPECT_EQ(in.key(code), isHeld) << code;
    EXPECT_TRUE(in.keyUp(291));
    EXPECT_TRUE(in.keyDown(113));
    EXPECT_EQ(keyName(291), "f10");
    EXPECT_EQ(keyName(293), "f12");
}

// Both generators must make the same calls in the same order, since each draw moves its sequence
// on. Integer ranges leave out the upper bound, so rangeInt(0, 3) gives 0, 1 or 2, while a float
// may equal either end.
TEST(RandomTest, SameSeedSameNumbersAndRangesHold) {
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) {
        const int x = a.rangeInt(0, 3);
        EXPECT_EQ(x, b.rangeInt(0, 3));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 3);
        const float f = a.rangeFloat(-0.1f, 0.1f);
        EXPECT_EQ(f, b.rangeFloat(-0.1f, 0.1f));
        EXPECT_GE(f, -0.1f);
        EXPECT_LE(f, 0.1f);
    }
    // An empty range gives its lower bound, so callers need no special case when both ends are
    // equal.
    EXPECT_EQ(a.rangeInt(5, 5), 5);
}

}  // namespace
}  // namespace ts::testing
