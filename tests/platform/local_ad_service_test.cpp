// The local ad service against the handler contract every reward flow relies on.
#include "platform/local_ad_service.h"
#include "engine_fixture.h"

namespace ts::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using Delivery = LocalAdService::Delivery;

// A reward flow as the game writes one: readiness query, then a show request with a handler
// and itself as the requester. Every result lands in the engine's trace with its frame.
class Flow : public Recorder {
  public:
    using Recorder::Recorder;
    std::string placement = "rewardedVideo";
    std::vector<AdShowResult> results;
    bool showAgainInHandler = false;
    bool requestInNextFrame = false;  // as a behaviour's per-frame routine would
    int depth = 0;                    // handlers running now
    int deepest = 0;

    bool request() {
        AdService& ads = adService(engine());
        if (!ads.isReady(placement)) return false;
        ads.show(placement, AdShowOptions{[this](AdShowResult r) { onResult(r); }, this});
        return true;
    }

    void onFrame() override {
        Recorder::onFrame();
        if (requestInNextFrame) {
            requestInNextFrame = false;
            add("request @" + std::to_string(engine().time().frame));
            request();
        }
    }

  private:
    void onResult(AdShowResult r) {
        ++depth;
        deepest = std::max(deepest, depth);
        results.push_back(r);
        add("result " + std::string(toString(r)) + " @" + std::to_string(engine().time().frame));
        if (showAgainInHandler) {
            showAgainInHandler = false;
            request();
        }
        --depth;
    }
};

class AdServiceTest : public EngineTest {
  protected:
    AdServiceTest() : ads(engine_->addSystem<LocalAdService>(*engine_)) {}

    Flow& flow(const std::string& id, std::string placement = "rewardedVideo") {
        Flow& f = engine_->createObject(id).addComponent<Flow>(id);
        f.placement = std::move(placement);
        f.recordFrames = false;
        return f;
    }

    LocalAdService& ads;
};

TEST_F(AdServiceTest, AnAcceptedRequestGetsItsOneResultBetweenTheNextTwoFrames) {
    for (AdShowResult configured :
         {AdShowResult::Finished, AdShowResult::Skipped, AdShowResult::Failed}) {
        SCOPED_TRACE(std::string(toString(configured)));
        ads.setResultAll(configured);
        trace().clear();
        Flow& f = flow("f");
        f.recordFrames = true;
        frames(1);  // f's first frame; the request comes between frames, as a click does
        trace().clear();
        const auto asked = engine_->time().frame;
        ASSERT_TRUE(f.request());
        EXPECT_THAT(f.results, IsEmpty()) << "never inside the show call";
        frames(4);
        // After the next frame has ended, before the one after it starts; only once.
        EXPECT_THAT(trace(), ElementsAre("f:physics", "f:frame",
                                         "f:result " + std::string(toString(configured)) + " @" +
                                             std::to_string(asked + 1),
                                         "f:physics", "f:frame", "f:physics", "f:frame",
                                         "f:physics", "f:frame"));
        EXPECT_EQ(ads.requests().back().delivery, Delivery::Delivered);
        engine_->destroy(f.object());
        frames(1);
    }
}

// A video shown from inside a frame still covers the whole next frame before it answers.
TEST_F(AdServiceTest, ARequestMadeInsideAFrameIsAnsweredAfterTheNextFrame) {
    Flow& f = flow("f");
    frames(2);
    f.requestInNextFrame = true;
    frames(3);
    EXPECT_THAT(traceOf("f:"),
                ElementsAre("create", "enable", "first", "request @3", "result finished @4"));
}

TEST_F(AdServiceTest, ANotReadyPlacementNeverAnswers) {
    ads.setReadyAll(false);
    Flow& f = flow("f");
    EXPECT_FALSE(f.request());
    // Even a request made without asking first (not what the game does) is owed nothing.
    adService(*engine_).show("rewardedVideo",
                             AdShowOptions{[&](AdShowResult r) { f.results.push_back(r); }, &f});
    frames(20);
    EXPECT_THAT(f.results, IsEmpty());
    ASSERT_EQ(ads.requests().size(), 1u);
    EXPECT_EQ(ads.requests()[0].delivery, Delivery::None);
    EXPECT_FALSE(ads.openVideo());
}

// One press that runs the same flow twice (a fast pass appends collect x4 twice) must credit
// at most once: the second request is answered Failed, and each still gets exactly one answer.
TEST_F(AdServiceTest, ASecondRequestWhileOneIsOpenOrWaitingIsAnsweredFailed) {
    struct Case {
        const char* name;
        AdShowResult configured;
        float seconds;
        AdShowResult first;
    };
    const Case cases[] = {
        {"open video", AdShowResult::Finished, 0.0f, AdShowResult::Finished},
        {"long open video", AdShowResult::Finished, 0.3f, AdShowResult::Finished},
        {"first one queued failed", AdShowResult::Failed, 0.0f, AdShowResult::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ads.setResultAll(c.configured);
        ads.setVideoSeconds(c.seconds);
        Flow& f = flow("f");
        Flow& g = flow("g", "RewardEngineFree");
        ASSERT_TRUE(f.request());
        ASSERT_TRUE(f.request());
        ASSERT_TRUE(g.request());
        frames(30);
        EXPECT_THAT(f.results, UnorderedElementsAre(c.first, AdShowResult::Failed));
        EXPECT_THAT(g.results, ElementsAre(AdShowResult::Failed));
        // Once that press is answered, the next press is a fresh request.
        ASSERT_TRUE(g.request());
        frames(30);
        EXPECT_THAT(g.results, ElementsAre(AdShowResult::Failed, c.configured));
        engine_->destroy(f.object());
        engine_->destroy(g.object());
        frames(1);
    }
}

TEST_F(AdServiceTest, AResultForADestroyedRequesterIsDroppedWithAnInfoLine) {
    writeAsset("Scenes/Empty.json", R"({"objects": []})");
    struct Case {
        const char* name;
        float seconds;
        int framesBeforeDestroy;
        bool byLoad;
    };
    const Case cases[] = {
        {"destroyed while the video is open", 0.5f, 3, false},
        // The destroy takes effect at the end of the very frame whose end delivers.
        {"destroy requested in the delivering frame", 0.0f, 0, false},
        {"scene reloaded under the video", 0.5f, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ads.setVideoSeconds(c.seconds);
        Flow& f = flow("f");
        bool called = false;
        ASSERT_TRUE(adService(*engine_).isReady("rewardedVideo"));
        adService(*engine_).show("rewardedVideo",
                                 AdShowOptions{[&](AdShowResult) { called = true; }, &f});
        frames(c.framesBeforeDestroy);
        if (c.byLoad)
            engine_->loadScene("Empty");
        else
            engine_->destroy(f.object());
        engine_->log().takeCaptured();
        frames(40);
        EXPECT_FALSE(called);
        EXPECT_EQ(ads.requests().back().delivery, Delivery::Dropped);
        EXPECT_EQ(engine_->log().countContaining("\"rewardedVideo\" was dropped"), 1u);
        EXPECT_EQ(engine_->log().count(LogLevel::Info), 1u);
    }
}

TEST_F(AdServiceTest, AHandlerThatShowsAgainGetsTheNewResultAtALaterPointBetweenFrames) {
    Flow& f = flow("f");
    f.showAgainInHandler = true;
    ASSERT_TRUE(f.request());
    frames(5);
    EXPECT_THAT(traceOf("f:result"), ElementsAre(" finished @1", " finished @2"));
    EXPECT_EQ(f.deepest, 1) << "a handler never runs inside another";
}

TEST_F(AdServiceTest, AnUnknownPlacementIsNeverReadyAndWarnsOnce) {
    Flow& f = flow("f", "RewardEngineFre");
    EXPECT_FALSE(f.request());
    EXPECT_FALSE(f.request());
    frames(3);
    EXPECT_THAT(f.results, IsEmpty());
    EXPECT_EQ(engine_->log().count(LogLevel::Warning), 1u);
    EXPECT_EQ(engine_->log().countContaining("no placement \"RewardEngineFre\""), 1u);
    // Configuring a placement makes it one the service knows.
    ads.setReady("RewardEngineFre", true);
    EXPECT_TRUE(f.request());
    frames(2);
    EXPECT_THAT(f.results, ElementsAre(AdShowResult::Finished));
}

TEST_F(AdServiceTest, ReadinessAndResultsAreSetPerPlacement) {
    ads.setReadyAll(false);
    ads.setReady("RewardEngineFree", true);
    ads.setResultAll(AdShowResult::Skipped);
    ads.setResult("RewardBoostFree", AdShowResult::Finished);
    ads.setReady("RewardBoostFree", true);
    struct Row {
        const char* placement;
        bool ready;
        std::vector<AdShowResult> results;
    };
    const Row rows[] = {
        {"rewardedVideo", false, {}},
        {"RewardEngineFree", true, {AdShowResult::Skipped}},
        {"RewardBoostFree", true, {AdShowResult::Finished}},
        {"RewardEarningsFree", false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.placement);
        Flow& f = flow(r.placement, r.placement);
        EXPECT_EQ(f.request(), r.ready);
        frames(3);
        EXPECT_EQ(f.results, r.results);
    }
    // The all-placements settings replace what single placements were given.
    ads.setReadyAll(true);
    ads.setResultAll(AdShowResult::Failed);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.placement);
        EXPECT_TRUE(ads.isReady(r.placement));
    }
    Flow& boost = flow("boost", "RewardBoostFree");
    ASSERT_TRUE(boost.request());
    frames(3);
    EXPECT_THAT(boost.results, ElementsAre(AdShowResult::Failed));
}

TEST_F(AdServiceTest, StartStatesSetReadinessAndResults) {
    struct Row {
        const char* name;
        bool ready;
        AdShowResult result;
    };
    const Row rows[] = {{"on", true, AdShowResult::Finished},
                        {"off", false, AdShowResult::Finished},
                        {"fail", true, AdShowResult::Failed},
                        {"skip", true, AdShowResult::Skipped}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ads.setReady("rewardedVideo", !r.ready);
        const auto state = parseAdStartState(r.name);
        ASSERT_TRUE(state);
        ads.apply(*state);
        EXPECT_EQ(ads.isReady("rewardedVideo"), r.ready);
        EXPECT_EQ(ads.isReady(LocalAdService::kDefaultPlacement), r.ready);
        if (!r.ready) continue;
        Flow& f = flow("f");
        ASSERT_TRUE(f.request());
        frames(2);
        EXPECT_THAT(f.results, ElementsAre(r.result));
        engine_->destroy(f.object());
        frames(1);
    }
    EXPECT_FALSE(parseAdStartState("maybe"));
}

TEST_F(AdServiceTest, AVideoStaysOpenForItsLengthAndCloseSkipsIt) {
    ads.setVideoSeconds(0.5f);  // 25 frames of 0.02 s
    Flow& f = flow("f");
    ASSERT_TRUE(f.request());
    ASSERT_TRUE(ads.openVideo());
    EXPECT_EQ(ads.openVideo()->placement, "rewardedVideo");
    EXPECT_DOUBLE_EQ(ads.secondsLeft(), 0.5);
    frames(10);
    EXPECT_NEAR(ads.secondsLeft(), 0.3, 1e-9);
    frames(14);
    EXPECT_TRUE(ads.openVideo());
    EXPECT_THAT(f.results, IsEmpty());
    frames(1);
    EXPECT_FALSE(ads.openVideo());
    EXPECT_THAT(f.results, ElementsAre(AdShowResult::Finished));

    // The player's Close: answered Skipped at the next point between frames, not at once.
    ASSERT_TRUE(f.request());
    frames(3);
    ads.closeVideo();
    EXPECT_FALSE(ads.openVideo());
    EXPECT_EQ(f.results.size(), 1u);
    frames(1);
    EXPECT_THAT(f.results, ElementsAre(AdShowResult::Finished, AdShowResult::Skipped));
    EXPECT_EQ(ads.requests().back().note, "closed by the player");
}

// The player's Close is answered at the next point between frames; until then that answer is
// waiting, and a request made meanwhile (in the same frame) is refused as one made while the
// video is open: otherwise closing a video and asking again gave a second video, and a second
// free upgrade.
TEST_F(AdServiceTest, ARequestWhileAClosedVideosAnswerWaitsGetsNoVideo) {
    struct Case {
        const char* name;
        bool rewarded;
    };
    for (const Case& c : {Case{"rewarded video", true}, Case{"plain video", false}}) {
        SCOPED_TRACE(c.name);
        ads.setVideoSeconds(1.0f);
        Flow& f = flow("f");
        Flow& g = flow("g", "RewardEngineFree");
        ASSERT_TRUE(f.request());
        frames(2);
        ads.closeVideo();
        ASSERT_FALSE(ads.openVideo());
        if (c.rewarded)
            ASSERT_TRUE(g.request());
        else
            adService(*engine_).showDefault();
        EXPECT_FALSE(ads.openVideo()) << "a second video opened";
        const LocalAdService::Request second = ads.requests().back();
        EXPECT_EQ(second.result, std::optional(AdShowResult::Failed));
        EXPECT_EQ(second.note, "another request is waiting for its answer");
        frames(30);
        EXPECT_THAT(f.results, ElementsAre(AdShowResult::Skipped));
        EXPECT_THAT(g.results, c.rewarded ? std::vector<AdShowResult>{AdShowResult::Failed}
                                          : std::vector<AdShowResult>{});
        EXPECT_FALSE(ads.openVideo());
        engine_->destroy(f.object());
        engine_->destroy(g.object());
        frames(1);
    }
}

TEST_F(AdServiceTest, APlainVideoCoversTheGameAndReportsNothing) {
    adService(*engine_).showDefault();
    ASSERT_TRUE(ads.openVideo());
    EXPECT_FALSE(ads.openVideo()->rewarded);
    EXPECT_EQ(ads.openVideo()->placement, LocalAdService::kDefaultPlacement);
    // A rewarded request under it is answered Failed.
    Flow& f = flow("f");
    ASSERT_TRUE(f.request());
    frames(2);
    EXPECT_FALSE(ads.openVideo());
    EXPECT_THAT(f.results, ElementsAre(AdShowResult::Failed));
    ASSERT_EQ(ads.requests().size(), 2u);
    EXPECT_EQ(ads.requests()[0].result, AdShowResult::Finished);
    EXPECT_EQ(ads.requests()[0].delivery, Delivery::None);
    // Not ready: ignored.
    ads.setReady(LocalAdService::kDefaultPlacement, false);
    adService(*engine_).showDefault();
    EXPECT_FALSE(ads.openVideo());
    EXPECT_EQ(ads.requests().back().note, "not ready");
}

TEST_F(AdServiceTest, InitialisationsAreRecordedInAnyOrderAndAMalformedIdentifierWarns) {
    Flow& f = flow("f");
    ASSERT_TRUE(f.request());  // before any initialisation: works all the same
    adService(*engine_).initialize("1234567", false);
    adService(*engine_).initialize("7654321", true);
    adService(*engine_).initialize("12345", true);
    frames(2);
    EXPECT_THAT(f.results, ElementsAre(AdShowResult::Finished));
    ASSERT_EQ(ads.initialisations().size(), 3u);
    EXPECT_EQ(ads.initialisations()[1].gameId, "7654321");
    EXPECT_TRUE(ads.initialisations()[1].testMode);
    EXPECT_EQ(engine_->log().count(LogLevel::Warning), 1u);
    EXPECT_EQ(engine_->log().countContaining("\"12345\" is not a 7-digit number"), 1u);
}

// Without a service installed, nothing is ever ready, so no flow starts.
TEST_F(EngineTest, WithoutAnAdServiceNothingIsReady) {
    for (const char* p :
         {"rewardedVideo", "RewardEngineFree", "RewardBoostFree", "RewardEarningsFree"})
        EXPECT_FALSE(adService(*engine_).isReady(p)) << p;
}

}  // namespace
}  // namespace ts::testing
