// Timed sequences: first part at once, waits in game seconds, several at once, and
// a quiet end when their behaviour goes.
#include "engine_fixture.h"

namespace ts::testing {
namespace {

using ::testing::ElementsAre;

// As a local of a coroutine it is destroyed both when the body finishes and when a suspended frame
// is thrown away, so the flag shows either ending.
struct Guard {
    bool* flag;
    ~Guard() { *flag = true; }
};

class Steps : public Recorder {
  public:
    using Recorder::Recorder;
    // Must be set before hold's body runs: the guard copies this pointer there and writes through
    // it later.
    bool* localsFreed = nullptr;

    // Entries carry the frame number, so a test can tell in which frame each part ran. The guard
    // comes before the first wait so that it spans both.
    Sequence hold(float first, float second) {
        Guard g{localsFreed};
        add("start@" + std::to_string(engine().time().frame));
        co_await wait(first);
        add("first@" + std::to_string(engine().time().frame));
        co_await wait(second);
        add("second@" + std::to_string(engine().time().frame));
    }
};

class SequenceTest : public EngineTest {
  protected:
    Steps& make(const std::string& id) {
        SceneObject& o = engine_->createObject(id);
        Steps& s = o.addComponent<Steps>(id);
        // Keeps the per-frame entries out of the trace; create, enable, first, disable and destroy
        // still appear.
        s.recordFrames = false;
        s.localsFreed = &freed_;
        return s;
    }
    bool freed_ = false;
};

TEST_F(SequenceTest, FirstPartRunsInsideStartThenWaitsGameSeconds) {
    Steps& s = make("s");
    frames(10);  // frame 10, time 0.2
    trace().clear();
    s.start(s.hold(1.2f, 0.2f));
    EXPECT_THAT(traceOf("s:"), ElementsAre("start@10"));
    // 1.2 s at 0.02 s frames is 60 frames: resumes in frame 70; 0.2 s later in frame 80.
    frames(59);
    // Now at frame 69, with 1.18 s of the 1.2 s gone.
    EXPECT_THAT(traceOf("s:"), ElementsAre("start@10"));
    frames(1);
    EXPECT_THAT(traceOf("s:"), ElementsAre("start@10", "first@70"));
    frames(20);
    EXPECT_THAT(traceOf("s:"), ElementsAre("start@10", "first@70", "second@80"));
    EXPECT_TRUE(freed_) << "a finished sequence frees its frame";
    EXPECT_EQ(engine_->sequences().running(), 0u);
}

TEST_F(SequenceTest, SeveralRunAtOnceOnOneBehaviour) {
    Steps& s = make("s");
    s.start(s.hold(0.1f, 0.1f));
    s.start(s.hold(0.04f, 0.04f));
    EXPECT_EQ(engine_->sequences().running(), 2u);
    frames(10);
    // Each sequence keeps its own clock: waits of 0.1 s end in frames 5 and 10, those of 0.04 s in
    // frames 2 and 4. The bare "first" is the behaviour's own first-frame step.
    EXPECT_THAT(traceOf("s:"), ElementsAre("create", "enable", "start@0", "start@0", "first",
                                           "first@2", "second@4", "first@5", "second@10"));
}

TEST_F(SequenceTest, ZeroWaitStillWaitsForTheNextFrame) {
    Steps& s = make("s");
    frames(3);
    s.start(s.hold(0.0f, 0.0f));
    frames(1);
    // One frame completes only one zero wait, so there is no "second@4" yet.
    EXPECT_THAT(traceOf("s:"), ElementsAre("create", "enable", "first", "start@3", "first@4"));
}

TEST_F(SequenceTest, StopsWhenItsObjectIsDestroyed) {
    Steps& s = make("s");
    s.start(s.hold(0.5f, 0.5f));
    engine_->destroy(s.object());
    // 60 frames are 1.2 s, past both waits (frames 25 and 50), so a surviving sequence would have
    // left entries.
    frames(60);
    // "first" still comes after the destroy call, because the object goes later in that frame.
    EXPECT_THAT(traceOf("s:"),
                ElementsAre("create", "enable", "start@0", "first", "disable", "destroy"));
    EXPECT_TRUE(freed_) << "the suspended frame is freed, its locals destroyed";
    EXPECT_EQ(engine_->sequences().running(), 0u);
}

TEST_F(SequenceTest, StopsWhenTheSceneGoes) {
    writeAsset("Scenes/Empty.json", R"({"objects": []})");
    Steps& s = make("s");
    s.start(s.hold(0.5f, 0.5f));
    engine_->loadScene("Empty");
    frames(60);
    // Unlike a destroyed object, this one goes before its first-frame step, so "first" is missing.
    EXPECT_THAT(traceOf("s:"), ElementsAre("create", "enable", "start@0", "disable", "destroy"));
    EXPECT_TRUE(freed_);
}

TEST_F(SequenceTest, ASequenceMayStartAnother) {
    class Chain : public Recorder {
      public:
        using Recorder::Recorder;
        Sequence outer() {
            co_await wait(0.02f);
            add("outer");
            start(inner());
            add("after start");
        }
        Sequence inner() {
            add("inner first part");
            co_await endOfFrame();
            add("inner end of frame");
        }
    };
    SceneObject& o = engine_->createObject("c");
    Chain& c = o.addComponent<Chain>("c");
    c.recordFrames = false;
    c.start(c.outer());
    frames(1);
    // The inner first part runs before the nested start returns, hence its place ahead of "after
    // start". The end-of-frame wait resumes within the same single frame, when outer has already
    // finished.
    EXPECT_THAT(traceOf("c:"), ElementsAre("create", "enable", "first", "outer", "inner first part",
                                           "after start", "inner end of frame"));
}

}  // namespace
}  // namespace ts::testing
