// Scene objects: shown and active rules, transforms, lookups, weak references.
#include <glm/gtc/epsilon.hpp>

#include <cmath>
#include <functional>

#include "engine_fixture.h"

namespace ts::testing {
namespace {

using ::testing::ElementsAre;

void expectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The world transform is cached until a setter changes the pose: setting a pose again must keep
// the children right, and a change of any one component must still reach them.
TEST_F(EngineTest, ChildrenFollowEveryComponentOfAParentsPoseChange) {
    SceneObject& parent = engine_->createObject("Parent");
    SceneObject& child = engine_->createObject("Child", &parent);
    child.setLocalPosition(glm::vec3(1.0f, 2.0f, 3.0f));
    const glm::quat turn = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1.0f, 2.0f, 3.0f)));
    // What the parent was told (it has no parent, so world and local are the same).
    glm::vec3 position(0.0f), scale(1.0f);
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    const auto setPosition = [&](glm::vec3 p) {
        position = p;
        parent.setLocalPosition(p);
    };
    const auto setRotation = [&](glm::quat q) {
        rotation = glm::normalize(q);
        parent.setLocalRotation(q);
    };
    const auto setScale = [&](glm::vec3 v) {
        scale = v;
        parent.setLocalScale(v);
    };
    struct Step {
        const char* what;
        std::function<void()> set;
    };
    const Step steps[] = {
        {"position",
         [&] {
             setPosition({4.0f, 5.0f, 6.0f});
         }},
        {"position again",
         [&] {
             setPosition({4.0f, 5.0f, 6.0f});
         }},
        {"position x",
         [&] {
             setPosition({4.5f, 5.0f, 6.0f});
         }},
        {"position y",
         [&] {
             setPosition({4.5f, 5.5f, 6.0f});
         }},
        {"position z",
         [&] {
             setPosition({4.5f, 5.5f, 6.5f});
         }},
        {"rotation", [&] { setRotation(turn); }},
        {"rotation again", [&] { setRotation(turn); }},
        {"rotation z", [&] { setRotation(glm::quat(turn.w, turn.x, turn.y, -turn.z)); }},
        {"rotation y", [&] { setRotation(glm::quat(turn.w, turn.x, -turn.y, -turn.z)); }},
        {"world rotation",
         [&] {
             rotation = turn;
             parent.setRotation(turn);
         }},
        {"scale",
         [&] {
             setScale({2.0f, 3.0f, 4.0f});
         }},
        {"scale again",
         [&] {
             setScale({2.0f, 3.0f, 4.0f});
         }},
        {"scale y",
         [&] {
             setScale({2.0f, 0.5f, 4.0f});
         }},
        {"scale z",
         [&] {
             setScale({2.0f, 0.5f, 0.25f});
         }},
        {"world position",
         [&] {
             position = {-1.0f, 0.0f, 2.0f};
             parent.setPosition(position);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        (void)child.position();  // caches the child's world transform before the change
        step.set();
        expectNear(child.position(), position + rotation * (scale * child.localPosition()));
    }
}

TEST_F(EngineTest, HiddenObjectsGetCreationButNoCallsUntilShown) {
    SceneObject& parent = engine_->createObject("Parent");
    parent.setShown(false);
    SceneObject& child = engine_->createObject("Child", &parent);
    addRecorder(child, "c");
    frames(2);
    EXPECT_THAT(traceOf("c:"), ElementsAre("create"));
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.shown());

    trace().clear();
    parent.setShown(true);
    EXPECT_THAT(traceOf("c:"), ElementsAre("enable")) << "enable start runs when it becomes active";
    frames(1);
    EXPECT_THAT(traceOf("c:"), ElementsAre("enable", "first", "physics", "frame"));

    trace().clear();
    parent.setShown(false);
    parent.setShown(true);
    frames(1);
    // Enable start again, first frame never again.
    EXPECT_THAT(traceOf("c:"), ElementsAre("disable", "enable", "physics", "frame"));
}

TEST_F(EngineTest, DisabledBehaviourGetsNoCalls) {
    SceneObject& o = engine_->createObject("O");
    Recorder& r = addRecorder(o, "r");
    r.setEnabled(false);
    frames(1);
    EXPECT_THAT(traceOf("r:"), ElementsAre("create", "enable", "disable"));
    trace().clear();
    r.setEnabled(true);
    frames(1);
    EXPECT_THAT(traceOf("r:"), ElementsAre("enable", "first", "physics", "frame"));
    EXPECT_EQ(engine_->countActive<Recorder>(), 1);
    o.setShown(false);
    EXPECT_EQ(engine_->countActive<Recorder>(), 0);
}

// Destroy steps that leave something behind: another object, made while the scene goes.
struct LeavesAWreck : Component {
    void onDestroy() override {
        SceneObject& wreck = engine().createObject("Wreck");
        wreck.addComponent<Recorder>("wreck");
    }
};

// Ending every object at exit (the objects stay allocated) runs exactly the destroy steps that
// destroying them does, for objects shown, hidden, disabled, persistent or made on the way out.
TEST_F(EngineTest, EndingAllObjectsRunsTheStepsOfDestroyingThem) {
    struct Mode {
        const char* name;
        void (EngineContext::*end)();
    };
    const Mode modes[] = {{"destroy", &EngineContext::destroyAllObjects},
                          {"end", &EngineContext::endAllObjects}};
    Trace traces[2];
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(modes[m].name);
        EngineContext::Config config;
        config.assetsRoot = assets_;
        engine_ = std::make_unique<EngineContext>(config);
        engine_->log().setEchoToStderr(false);
        sink_ = &engine_->addSystem<TraceSink>();
        SceneObject& kept = engine_->createObject("Kept");
        engine_->keepAcrossLoads(kept);
        addRecorder(kept, "kept");
        SceneObject& car = engine_->createObject("Car");
        addRecorder(car, "car");
        addRecorder(engine_->createObject("Wheel", &car), "wheel");
        car.addComponent<LeavesAWreck>();
        SceneObject& hidden = engine_->createObject("Hidden");
        hidden.setShown(false);
        addRecorder(hidden, "hidden");
        addRecorder(engine_->createObject("Off"), "off").setEnabled(false);
        frames(1);
        trace().clear();
        const std::weak_ptr<const void> carLife = car.lifeToken();

        (engine_.get()->*modes[m].end)();
        EXPECT_TRUE(engine_->roots().empty());
        EXPECT_EQ(engine_->find("Wreck"), nullptr);
        EXPECT_EQ(engine_->countActive<Recorder>(), 0);
        traces[m] = trace();
        // Freed with the engine at the latest.
        engine_.reset();
        EXPECT_TRUE(carLife.expired());
    }
    EXPECT_THAT(traces[1], ::testing::UnorderedElementsAre(
                               "kept:disable", "kept:destroy", "car:disable", "car:destroy",
                               "wheel:disable", "wheel:destroy", "hidden:destroy", "off:destroy",
                               "wreck:create", "wreck:enable", "wreck:disable", "wreck:destroy"));
    EXPECT_EQ(traces[1], traces[0]) << "in the same order too";
}

TEST_F(EngineTest, LookupsFindShownObjectsOnly) {
    SceneObject& ui = engine_->createObject("Canvas");
    SceneObject& panel = engine_->createObject("Panel", &ui);
    panel.setTag("FinishPanel");
    SceneObject& button = engine_->createObject("Button", &panel);
    EXPECT_EQ(engine_->findWithTag("FinishPanel"), &panel);
    EXPECT_EQ(engine_->find("Canvas/Panel/Button"), &button);
    EXPECT_EQ(engine_->find("Button"), &button);
    panel.setShown(false);
    EXPECT_EQ(engine_->findWithTag("FinishPanel"), nullptr);
    EXPECT_EQ(engine_->find("Canvas/Panel/Button"), nullptr);
    // Paths below an object find hidden children: the car's own parts are found that way.
    EXPECT_EQ(ui.find("Panel/Button"), &button);
    EXPECT_EQ(ui.find("Panel/Nope"), nullptr);
}

TEST_F(EngineTest, ComponentsInChildrenComeInHierarchyOrder) {
    SceneObject& car = engine_->createObject("Car");
    SceneObject& wheels = engine_->createObject("Wheels", &car);
    SceneObject& fl = engine_->createObject("FL", &wheels);
    SceneObject& fr = engine_->createObject("FR", &wheels);
    SceneObject& body = engine_->createObject("Body", &car);
    addRecorder(fr, "fr");
    addRecorder(body, "body");
    addRecorder(fl, "fl");
    addRecorder(car, "car");
    std::vector<std::string> ids;
    for (auto* r : car.getComponentsInChildren<Recorder>()) ids.push_back(r->id);
    EXPECT_THAT(ids, ElementsAre("car", "fl", "fr", "body"));
    EXPECT_EQ(fl.getComponentInParent<Recorder>()->id, "fl");
    EXPECT_EQ(wheels.getComponentInParent<Recorder>()->id, "car");
}

TEST_F(EngineTest, WorldAndLocalPlacementConvertBothWays) {
    SceneObject& car = engine_->createObject("Car");
    car.setPosition({10, 0, 5});
    car.setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    SceneObject& wheel = engine_->createObject("Wheel", &car);
    wheel.setLocalPosition({1, 0, 2});  // right 1 m, forward 2 m of the car
    // Yaw +90: the car's forward (+z) points to world +x, its right to world -z.
    expectNear(car.forward(), {1, 0, 0});
    expectNear(car.right(), {0, 0, -1});
    expectNear(wheel.position(), {12, 0, 4});
    expectNear(car.inverseTransformPoint(wheel.position()), {1, 0, 2});
    expectNear(car.transformDirection({0, 0, 1}), {1, 0, 0});
    expectNear(car.inverseTransformDirection({1, 0, 0}), {0, 0, 1});

    // Re-parenting with and without keeping the world placement.
    SceneObject& other = engine_->createObject("Other");
    other.setPosition({0, 3, 0});
    wheel.setParent(&other, true);
    expectNear(wheel.position(), {12, 0, 4});
    expectNear(wheel.localPosition(), {12, -3, 4});
    wheel.setParent(&car, false);
    expectNear(wheel.localPosition(), {12, -3, 4});
    wheel.setParent(nullptr, true);
    EXPECT_EQ(wheel.parent(), nullptr);
    EXPECT_EQ(engine_->find("Wheel"), &wheel);
}

TEST_F(EngineTest, ScaledParentScalesChildPoints) {
    SceneObject& p = engine_->createObject("P");
    p.setLocalScale({2, 2, 2});
    SceneObject& c = engine_->createObject("C", &p);
    c.setLocalPosition({1, 0, 0});
    expectNear(c.position(), {2, 0, 0});
    expectNear(c.lossyScale(), {2, 2, 2});
    expectNear(p.inverseTransformPoint({2, 0, 0}), {1, 0, 0});
}

// World values are cached; every kind of change up the chain must reach the cached values of
// the objects below it. Each step reads the grandchild first (so its cache is warm), makes one
// change, then checks the grandchild against the chain of local transforms walked by hand.
glm::vec3 pointByHand(const SceneObject& o, glm::vec3 p) {
    for (const SceneObject* s = &o; s; s = s->parent())
        p = s->localPosition() + s->localRotation() * (s->localScale() * p);
    return p;
}
glm::quat rotationByHand(const SceneObject& o) {
    glm::quat q = o.localRotation();
    for (const SceneObject* s = o.parent(); s; s = s->parent())
        q = glm::normalize(s->localRotation() * q);
    return q;
}

TEST_F(EngineTest, CachedWorldPlacementFollowsEveryChangeAboveIt) {
    SceneObject& root = engine_->createObject("Root");
    SceneObject& mid = engine_->createObject("Mid", &root);
    SceneObject& leaf = engine_->createObject("Leaf", &mid);
    SceneObject& other = engine_->createObject("Other");
    other.setPosition({-4, 1, 9});
    other.setLocalEulerAngles({0, 30, 0});
    leaf.setLocalPosition({0.5f, -1, 2});
    const glm::quat yaw40 = glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0));
    const glm::quat pitch25 = glm::angleAxis(glm::radians(25.0f), glm::vec3(1, 0, 0));
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"root moved",
         [&] {
             root.setPosition({3, 0, -2});
         }},
        {"root turned", [&] { root.setRotation(yaw40); }},
        {"mid moved locally",
         [&] {
             mid.setLocalPosition({0, 1, 4});
         }},
        {"mid pitched locally", [&] { mid.setLocalRotation(pitch25); }},
        {"mid scaled unevenly",
         [&] {
             mid.setLocalScale({2, 1, 0.5f});
         }},
        {"mid turned by Euler angles",
         [&] {
             mid.setLocalEulerAngles({10, -20, 5});
         }},
        {"leaf placed in world",
         [&] {
             leaf.setPosition({1, 2, 3});
         }},
        {"mid moved under another root", [&] { mid.setParent(&other, false); }},
        {"old root moved (no longer above)",
         [&] {
             root.setPosition({100, 0, 0});
         }},
        {"new root moved",
         [&] {
             other.setPosition({7, 7, 7});
         }},
        {"mid back under root, keeping its place", [&] { mid.setParent(&root, true); }},
    };
    // What was asked of the chain before each change: a position alone is worked out without
    // the rest of that object's world transform, which must not leave either part behind.
    struct Asked {
        const char* what;
        std::function<void()> ask;
    } const asked[] = {
        {"leaf position and rotation",
         [&] {
             (void)leaf.position();
             (void)leaf.rotation();
         }},
        {"leaf position alone", [&] { (void)leaf.position(); }},
        {"mid position alone, then leaf position",
         [&] {
             (void)mid.position();
             (void)leaf.position();
         }},
    };
    for (const Asked& a : asked) {
        SCOPED_TRACE(a.what);
        for (const Step& st : steps) {
            SCOPED_TRACE(st.what);
            a.ask();
            st.change();
            expectNear(leaf.position(), pointByHand(leaf, glm::vec3(0.0f)), 1e-3f);
            expectNear(mid.position(), pointByHand(mid, glm::vec3(0.0f)), 1e-3f);
            expectNear(leaf.transformPoint({1, 2, -1}), pointByHand(leaf, {1, 2, -1}), 1e-3f);
            expectNear(leaf.inverseTransformPoint(pointByHand(leaf, {1, 2, -1})), {1, 2, -1},
                       1e-3f);
            const glm::quat q = rotationByHand(leaf);
            EXPECT_NEAR(std::fabs(glm::dot(leaf.rotation(), q)), 1.0f, 1e-5f);
            expectNear(leaf.lossyScale(), leaf.localScale() * mid.localScale() *
                                              leaf.parent()->parent()->localScale());
        }
    }
    // A zero scale up the chain: the flattened axis reads 0 in that object's frame (here the
    // leaf's offset below it), the others come back.
    mid.setLocalScale({1, 0, 1});
    expectNear(leaf.inverseTransformPoint(pointByHand(leaf, {1, 5, -1})),
               {1, -leaf.localPosition().y, -1}, 1e-3f);
}

// Component types of their own for the lookup test: two derived from one base.
struct LookupBase : Component {};
struct LookupA : LookupBase {};
struct LookupB : LookupBase {};
struct LookupC : Component {};
struct LookupD : Component {};
struct LookupE : Component {};

TEST_F(EngineTest, ComponentLookupsFollowEveryAddAndDestroy) {
    SceneObject& o = engine_->createObject("O");
    // Asked before anything is there, and for more types than an object remembers at once.
    auto askAll = [&] {
        return std::vector<const void*>{o.getComponent<LookupBase>(),   o.getComponent<LookupA>(),
                                        o.getComponent<LookupB>(),      o.getComponent<LookupC>(),
                                        o.getComponent<LookupD>(),      o.getComponent<LookupE>(),
                                        o.getComponent<const LookupA>()};
    };
    for (const void* p : askAll()) EXPECT_EQ(p, nullptr);
    auto& b = o.addComponent<LookupB>();
    auto& a = o.addComponent<LookupA>();
    auto& e = o.addComponent<LookupE>();
    std::vector<const void*> want{&b, &a, &b, nullptr, nullptr, &e, &a};
    EXPECT_EQ(askAll(), want);
    EXPECT_EQ(askAll(), want) << "asked again";
    // The first live one of a type answers: destroying it hands the lookup to the next.
    engine_->destroy(b);
    frames(1);
    want = {&a, &a, nullptr, nullptr, nullptr, &e, &a};
    EXPECT_EQ(askAll(), want);
    auto& b2 = o.addComponent<LookupB>();
    auto& d = o.addComponent<LookupD>();
    want = {&a, &a, &b2, nullptr, &d, &e, &a};
    EXPECT_EQ(askAll(), want);
    engine_->destroy(a);
    engine_->destroy(e);
    frames(1);
    want = {&b2, nullptr, &b2, nullptr, &d, nullptr, nullptr};
    EXPECT_EQ(askAll(), want);
    // Another object's answers are its own.
    SceneObject& other = engine_->createObject("Other");
    auto& c = other.addComponent<LookupC>();
    EXPECT_EQ(other.getComponent<LookupC>(), &c);
    EXPECT_EQ(o.getComponent<LookupC>(), nullptr);
    EXPECT_EQ(other.getComponent<LookupB>(), nullptr);
}

TEST_F(EngineTest, ReferencesReadEmptyOnceTheTargetIsDestroyed) {
    SceneObject& o = engine_->createObject("O");
    Recorder& r = addRecorder(o, "r");
    Ref<SceneObject> objRef(o);
    Ref<Recorder> compRef(r);
    Ref<Component> baseRef(compRef);
    EXPECT_EQ(compRef.get(), &r);
    engine_->destroy(o);
    frames(1);
    EXPECT_FALSE(objRef);
    EXPECT_FALSE(compRef);
    EXPECT_FALSE(baseRef);
    EXPECT_EQ(compRef.get(), nullptr);
}

// A ref compared with a pointer answers as ref.get() == pointer, for every pairing of a live, an
// empty and a dead ref with null, the target, another live object and the dead one's old address.
TEST_F(EngineTest, ComparingARefWithAPointerMatchesComparingWhatItReads) {
    SceneObject& a = engine_->createObject("A");
    SceneObject& b = engine_->createObject("B");
    SceneObject& c = engine_->createObject("C");
    const Ref<SceneObject> refs[] = {Ref<SceneObject>(), Ref<SceneObject>(a), Ref<SceneObject>(b),
                                     Ref<SceneObject>(c)};
    const SceneObject* pointers[] = {nullptr, &a, &b, &c};
    auto check = [&](const char* when) {
        for (std::size_t r = 0; r < std::size(refs); ++r)
            for (std::size_t p = 0; p < std::size(pointers); ++p)
                EXPECT_EQ(refs[r] == pointers[p], refs[r].get() == pointers[p])
                    << when << ": ref " << r << ", pointer " << p;
    };
    check("all alive");
    EXPECT_TRUE(refs[3] == &c);
    engine_->destroy(c);
    frames(1);  // c is freed; its address is only compared, never read
    check("c destroyed");
    EXPECT_FALSE(refs[3] == pointers[3]);
    EXPECT_TRUE(refs[3] == nullptr);
}

TEST_F(EngineTest, DestroyingOneComponentKeepsItsObject) {
    SceneObject& o = engine_->createObject("O");
    Recorder& r = addRecorder(o, "r");
    Ref<Recorder> ref(r);
    engine_->destroy(r);
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(o.getComponent<Recorder>(), nullptr);
    EXPECT_EQ(engine_->find("O"), &o);
}

TEST_F(EngineTest, TimedDestroyWaitsItsSeconds) {
    SceneObject& o = engine_->createObject("OneShot");
    Ref<SceneObject> ref(o);
    engine_->destroyAfter(o, 0.1f);
    frames(4);
    EXPECT_TRUE(ref);
    frames(1);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace ts::testing
