// The frame order every behaviour relies on.
#include "engine_fixture.h"

namespace ts::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Records the frame's phases from one behaviour: its sequences and end-of-frame waits
// land in the same trace as its per-frame and per-physics-step calls.
class PhaseProbe : public Recorder {
  public:
    using Recorder::Recorder;
    void onFirstFrame() override {
        add("first");
        start(afterWait());
        start(atEndOfFrame());
    }
    Sequence afterWait() {
        co_await wait(0.0f);
        add("sequence");
    }
    Sequence atEndOfFrame() {
        co_await endOfFrame();
        add("endOfFrame");
    }
};

class SystemProbe : public EngineSystem {
  public:
    explicit SystemProbe(Trace& t) : trace(t) {}
    void fixedStep(float) override { trace.push_back("sys:fixedStep"); }
    void frameEnd() override { trace.push_back("sys:frameEnd"); }
    void betweenFrames() override { trace.push_back("sys:betweenFrames"); }
    Trace& trace;
};

TEST_F(EngineTest, OneFrameRunsItsPhasesInOrder) {
    engine_->addSystem<SystemProbe>(trace());
    SceneObject& o = engine_->createObject("Probe");
    o.addComponent<PhaseProbe>("p");
    frames(1);
    EXPECT_THAT(trace(),
                ElementsAre("p:create", "p:enable", "p:first", "p:physics", "sys:fixedStep",
                            "p:frame", "sys:frameEnd", "p:endOfFrame", "sys:betweenFrames"));
    trace().clear();
    engine_->destroy(o);
    frames(1);
    // The wait(0) started in the first frame resumes in the next one, after its
    // per-frame routines; end-of-frame waits and destroys come next, and the point between
    // frames last.
    EXPECT_THAT(trace(), ElementsAre("p:physics", "sys:fixedStep", "p:frame", "sys:frameEnd",
                                     "p:sequence", "p:disable", "p:destroy", "sys:betweenFrames"));
}

// A system's call may add another system (a shared record loaded on first use): the loop over
// the systems must survive the list growing under it, in every phase.
TEST_F(EngineTest, ASystemMayAddSystemsFromItsCalls) {
    struct Added : EngineSystem {};
    struct Growing : EngineSystem {
        explicit Growing(EngineContext& e) : engine(e) {}
        void grow() {
            for (int i = 0; i < 200; ++i) engine.addSystem<Added>();
        }
        void fixedStep(float) override { grow(); }
        void frameEnd() override { grow(); }
        void betweenFrames() override { grow(); }
        void sceneUnloading() override { grow(); }
        void objectReparented(SceneObject&) override { grow(); }
        EngineContext& engine;
    };
    engine_->addSystem<Growing>(*engine_);
    auto& probe = engine_->addSystem<SystemProbe>(trace());
    SceneObject& a = engine_->createObject("A");
    SceneObject& b = engine_->createObject("B");
    b.setParent(&a, false);
    writeAsset("Scenes/Empty.json", R"({"objects": []})");
    ASSERT_TRUE(engine_->loadSceneNow("Empty"));
    frames(2);
    EXPECT_EQ(engine_->system<SystemProbe>(), &probe);
    EXPECT_THAT(traceOf("sys:"), ElementsAre("fixedStep", "frameEnd", "betweenFrames", "fixedStep",
                                             "frameEnd", "betweenFrames"));
}

TEST_F(EngineTest, EndOfFrameWaitResumesInTheSameFrame) {
    SceneObject& o = engine_->createObject("Probe");
    o.addComponent<PhaseProbe>("p").recordFrames = false;
    frames(1);
    EXPECT_THAT(traceOf("p:"), ElementsAre("create", "enable", "first", "endOfFrame"));
}

TEST_F(EngineTest, PhysicsStepsFollowTheAccumulator) {
    SceneObject& o = engine_->createObject("Probe");
    o.addComponent<Recorder>("p");
    struct Row {
        double dt;
        int expectedSteps;
    };
    // 0.02 s steps: a 0.05 s frame makes 2 and carries 0.01 s; the next 0.01 s frame makes 1.
    const Row rows[] = {{0.05, 2}, {0.01, 1}, {0.005, 0}, {0.015, 1}, {1.0, 8}};
    for (const Row& r : rows) {
        trace().clear();
        engine_->frame(r.dt);
        int steps = 0;
        for (auto& t : traceOf("p:"))
            if (t == "physics") ++steps;
        EXPECT_EQ(steps, r.expectedSteps) << "frame of " << r.dt << " s";
    }
}

TEST_F(EngineTest, FixedStepIsSettable) {
    engine_->setFixedDeltaTime(0.01f);
    SceneObject& o = engine_->createObject("Probe");
    o.addComponent<Recorder>("p");
    frames(1, 0.02);
    EXPECT_EQ(engine_->time().physicsSteps, 2);
}

TEST_F(EngineTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    SceneObject& a = engine_->createObject("A");
    a.addComponent<Recorder>("a");
    Ref<SceneObject> ref(a);
    frames(1);
    trace().clear();
    engine_->destroy(a);
    EXPECT_TRUE(ref) << "still there until the end of the frame";
    EXPECT_EQ(engine_->find("A"), &a);
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(engine_->find("A"), nullptr);
    // It still had its calls in the frame of the request... (requested before the frame)
    EXPECT_THAT(traceOf("a:"), ElementsAre("physics", "frame", "disable", "destroy"));
}

TEST_F(EngineTest, DestroyRequestedDuringAFrameStillLetsThatFrameFinish) {
    struct Killer : Recorder {
        using Recorder::Recorder;
        Ref<SceneObject> victim;
        void onFrame() override {
            if (victim) engine().destroy(*victim);
            add("frame");
        }
    };
    SceneObject& k = engine_->createObject("K");
    SceneObject& v = engine_->createObject("V");
    k.addComponent<Killer>("k").victim = &v;
    v.addComponent<Recorder>("v");
    frames(1);
    // V runs its own per-frame routine in that frame and goes at its end.
    EXPECT_THAT(traceOf("v:"),
                ElementsAre("create", "enable", "first", "physics", "frame", "disable", "destroy"));
}

TEST_F(EngineTest, SceneLoadRequestedInFrameNShowsInFrameNPlusOne) {
    writeAsset("Scenes/One.json",
               R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "id": "a"}]}]})");
    writeAsset("Scenes/Two.json",
               R"({"objects": [{"name": "B", "components": [{"type": "Recorder", "id": "b"}]},
                                                 {"name": "C", "components": [{"type": "Recorder", "id": "c"}]}]})");
    engine_->setSceneList({{"One", "Two"}});
    ASSERT_TRUE(engine_->loadSceneNow("One"));
    EXPECT_THAT(trace(), ElementsAre("a:create", "a:enable"));
    frames(1);
    trace().clear();
    ASSERT_TRUE(engine_->loadScene(1));
    EXPECT_EQ(engine_->activeSceneName(), "One");
    EXPECT_NE(engine_->find("A"), nullptr) << "the old scene stays for the rest of this frame";
    frames(1);
    EXPECT_EQ(engine_->activeSceneName(), "Two");
    EXPECT_EQ(engine_->activeSceneIndex(), 1);
    EXPECT_EQ(engine_->find("A"), nullptr);
    // Old objects go, new ones are created in file order, then their first frames run.
    EXPECT_THAT(trace(), ElementsAre("a:disable", "a:destroy", "b:create", "b:enable", "c:create",
                                     "c:enable", "b:first", "c:first", "b:physics", "c:physics",
                                     "b:frame", "c:frame"));
}

TEST_F(EngineTest, PersistentObjectsSurviveSceneLoadsAndWinTagLookups) {
    writeAsset("Scenes/One.json", R"({"objects": [{"name": "Local", "tag": "Boot"}]})");
    engine_->setSceneList({{"One"}});
    SceneObject& keep = engine_->createObject("Keeper");
    keep.setTag("Boot");
    keep.addComponent<Recorder>("k");
    ASSERT_TRUE(engine_->loadSceneNow("One"));
    // A plain object goes with the scene; a persistent one stays.
    SceneObject& boot = engine_->createObject("Boot");
    boot.setTag("Boot");
    engine_->keepAcrossLoads(boot);
    EXPECT_EQ(engine_->findWithTag("Boot"), &boot) << "persistent objects first";
    engine_->loadScene("One");
    frames(1);
    EXPECT_EQ(engine_->findWithTag("Boot"), &boot);
    EXPECT_EQ(engine_->findAllWithTag("Boot").size(), 2u);
    EXPECT_NE(engine_->find("Local"), nullptr);
    EXPECT_THAT(traceOf("k:"), ElementsAre("create", "enable", "disable", "destroy"));
}

TEST_F(EngineTest, SceneIncludesComeFirstAndReferencesCrossThem) {
    writeAsset(
        "Scenes/Track.json",
        R"({"objects": [{"name": "Road", "components": [{"type": "Recorder", "id": "road"}]}]})");
    writeAsset("Scenes/Drive.json", R"({"include": ["Track"],
        "objects": [{"name": "Car", "components": [{"type": "Recorder", "id": "car"}]}]})");
    writeAsset("Scenes/Loop.json", R"({"include": ["Loop"], "objects": []})");
    ASSERT_TRUE(engine_->loadSceneNow("Drive"));
    EXPECT_THAT(trace(), ElementsAre("road:create", "road:enable", "car:create", "car:enable"));
    EXPECT_EQ(engine_->activeSceneName(), "Drive");
    EXPECT_FALSE(engine_->loadSceneNow("Loop"));
    EXPECT_NE(engine_->log().captured().back().text.find("deeper than 4"), std::string::npos);
    EXPECT_NE(engine_->find("Car"), nullptr) << "a failed load keeps the current scene";
}

// What a scene holds with its includes is bounded before anything is built: a scene that
// includes another many times over (and that one the next) used to build millions of objects or
// abort out of memory.
TEST_F(EngineTest, ASceneWithItsIncludesHoldsABoundedNumberOfObjects) {
    const auto objects = [](int n) {
        std::string list;
        for (int i = 0; i < n; ++i) list += std::string(i ? "," : "") + R"({"name": "O"})";
        return list;
    };
    const auto scene = [&](const std::string& include, int times, int count) {
        std::string inc;
        for (int i = 0; i < times; ++i) inc += std::string(i ? "," : "") + "\"" + include + "\"";
        return R"({"include": [)" + inc + R"(], "objects": [)" + objects(count) + "]}";
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // the first is loaded
        std::string message;
    };
    const std::string tooMany = "holds more than 65536 objects with its includes";
    const std::vector<Case> cases = {
        {"one file", {{"Big", scene("", 0, 70000)}}, "Big.json: /objects: the scene being loaded " + tooMany},
        {"two includes under the bound each",
         {{"Both", scene("Half", 2, 1)}, {"Half", scene("", 0, 40000)}},
         tooMany},
        {"fan-out",
         {{"Fan", scene("Fan2", 20, 1)},
          {"Fan2", scene("Fan3", 20, 1)},
          {"Fan3", scene("", 0, 300)}},
         tooMany},
        {"fan-out of empty scenes",
         {{"Empty", scene("Empty2", 20, 0)},
          {"Empty2", scene("Empty3", 20, 0)},
          {"Empty3", scene("", 0, 0)}},
         "includes more than 255 scene files in all"},
    };
    writeAsset("Scenes/Start.json", R"({"objects": [{"name": "Start"}]})");
    ASSERT_TRUE(engine_->loadSceneNow("Start"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, text] : c.files) writeAsset("Scenes/" + name + ".json", text);
        EXPECT_FALSE(engine_->loadSceneNow(c.files.front().first));
        ASSERT_FALSE(engine_->log().captured().empty());
        EXPECT_THAT(engine_->log().captured().back().text, HasSubstr(c.message));
        EXPECT_NE(engine_->find("Start"), nullptr) << "the current scene stays";
        EXPECT_EQ(engine_->find("O"), nullptr) << "nothing of the refused scene was built";
    }
    // The levels' own size, a level with its shared interface, loads.
    writeAsset("Scenes/Interface.json", scene("", 0, 400));
    writeAsset("Scenes/Level.json", scene("Interface", 1, 800));
    EXPECT_TRUE(engine_->loadSceneNow("Level"));
}

TEST_F(EngineTest, BadSceneLoadKeepsTheCurrentScene) {
    writeAsset("Scenes/One.json", R"({"objects": [{"name": "A"}]})");
    writeAsset("Scenes/Broken.json", "{\"objects\": [\n  {\"name\": \"A\",}\n]}");
    engine_->setSceneList({{"One", "Broken"}});
    ASSERT_TRUE(engine_->loadSceneNow("One"));
    EXPECT_FALSE(engine_->loadSceneNow("Broken"));
    EXPECT_EQ(engine_->activeSceneName(), "One");
    EXPECT_NE(engine_->find("A"), nullptr);
    ASSERT_EQ(engine_->log().count(LogLevel::Error), 1u);
    const std::string& error = engine_->log().captured().back().text;
    EXPECT_NE(error.find("Broken.json:2:"), std::string::npos) << error;
    EXPECT_FALSE(engine_->loadScene(7));
    EXPECT_FALSE(engine_->loadScene("Nowhere"));
}

// The frame loop skips types without their own per-frame or per-physics-step routine; a
// routine declared in a class between the type and Component still counts as the type's.
struct CountsBoth : Component {
    int frames = 0, steps = 0;
    void onFrame() override { ++frames; }
    void onPhysicsStep() override { ++steps; }
};
struct InheritsBoth : CountsBoth {};  // declares neither itself
struct FrameOnly : Component {
    int frames = 0;
    void onFrame() override { ++frames; }
};

TEST_F(EngineTest, RoutinesInheritedFromAnIntermediateClassStillRun) {
    engine_->types().add<InheritsBoth>("InheritsBoth");
    engine_->types().add<FrameOnly>("FrameOnly");
    writeAsset(
        "Cars/Both.json",
        R"({"name": "Both", "components": [{"type": "InheritsBoth"}, {"type": "FrameOnly"}]})");
    SceneObject* fromFile = engine_->instantiate("Cars/Both", {}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(fromFile, nullptr);
    SceneObject& inCode = engine_->createObject("InCode");
    auto& a = inCode.addComponent<InheritsBoth>();
    auto& f = inCode.addComponent<FrameOnly>();
    frames(3);
    for (const InheritsBoth* c : {&a, fromFile->getComponent<InheritsBoth>()}) {
        EXPECT_EQ(c->frames, 3);
        EXPECT_EQ(c->steps, 3);
    }
    EXPECT_EQ(f.frames, 3);
    EXPECT_EQ(fromFile->getComponent<FrameOnly>()->frames, 3);
    static_assert(!kOverridesOnPhysicsStep<FrameOnly> && kOverridesOnPhysicsStep<InheritsBoth>);
}

// Shows another object from its first-frame step, as a menu's start-up opens a panel.
class Revealer : public Recorder {
  public:
    using Recorder::Recorder;
    SceneObject* reveal = nullptr;
    void onFirstFrame() override {
        Recorder::onFirstFrame();
        if (reveal) reveal->setShown(true);
    }
};

// Enables another component from its physics step, once.
class Enabler : public Recorder {
  public:
    using Recorder::Recorder;
    Component* target = nullptr;
    void onPhysicsStep() override {
        if (target) target->setEnabled(true);
        target = nullptr;
    }
};

TEST_F(EngineTest, HiddenOrDisabledComponentsGetTheirFirstFrameWhenMadeActiveInCreationOrder) {
    SceneObject& a = engine_->createObject("A");
    SceneObject& b = engine_->createObject("B");
    SceneObject& c = engine_->createObject("C");
    a.setShown(false);
    c.setShown(false);
    addRecorder(a, "a").recordFrames = false;
    Recorder& rb = addRecorder(b, "b");
    rb.recordFrames = false;
    rb.setEnabled(false);
    addRecorder(c, "c").recordFrames = false;
    frames(3);
    EXPECT_THAT(trace(), ElementsAre("a:create", "b:create", "b:enable", "b:disable", "c:create"));

    // Made active between frames in the opposite order: the next frame runs their first-frame
    // steps in the order they were made.
    trace().clear();
    c.setShown(true);
    rb.setEnabled(true);
    a.setShown(true);
    frames(1);
    EXPECT_THAT(trace(),
                ElementsAre("c:enable", "b:enable", "a:enable", "a:first", "b:first", "c:first"));

    // A first-frame step shows one object made before it and one made after it: the later one
    // gets its step in the same pass, the earlier one in the next frame.
    SceneObject& before = engine_->createObject("Before");
    before.setShown(false);
    addRecorder(before, "before").recordFrames = false;
    SceneObject& opener = engine_->createObject("Opener");
    auto& revealer = opener.addComponent<Revealer>("opener");
    revealer.recordFrames = false;
    SceneObject& after = engine_->createObject("After");
    after.setShown(false);
    addRecorder(after, "after").recordFrames = false;
    revealer.reveal = &after;
    frames(1);
    before.setShown(false);  // hidden again: stays waiting
    EXPECT_EQ(traceOf("after:").back(), "first");
    EXPECT_EQ(traceOf("before:"), Trace{"create"});
    revealer.reveal = nullptr;

    // Enabled inside a physics step: its first frame is the next frame's.
    trace().clear();
    SceneObject& later = engine_->createObject("Later");
    Recorder& rl = addRecorder(later, "later");
    rl.recordFrames = false;
    rl.setEnabled(false);
    frames(1);
    auto& enabler = engine_->createObject("Enabler").addComponent<Enabler>("enabler");
    enabler.recordFrames = false;
    frames(1);  // the enabler's first frame
    enabler.target = &rl;
    frames(1);  // enabled in this frame's physics step
    EXPECT_THAT(traceOf("later:"), ElementsAre("create", "enable", "disable", "enable"));
    frames(1);
    EXPECT_THAT(traceOf("later:"), ElementsAre("create", "enable", "disable", "enable", "first"));
    before.setShown(true);
    frames(1);
    EXPECT_EQ(traceOf("before:").back(), "first");
}

}  // namespace
}  // namespace ts::testing
