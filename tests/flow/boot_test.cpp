// The boot object: persistence, the resume by "levelreach", the duplicate a reload of "Level1"
// brings along, and the 1.2 s + 0.2 s resume hold, including holds cut short by closing the game.
#include "flow/boot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "flow/levels_fixture.h"

namespace ts {
namespace {

using flow_testing::json;
using flow_testing::LevelsTest;

class BootTest : public LevelsTest {};

TEST_F(BootTest, AFreshInstallationStaysInTheFirstLevelAndWritesNothing) {
    launch();
    frames(5);
    EXPECT_EQ(scene(), "Level1");
    EXPECT_FALSE(store().has("starts"));
    EXPECT_FALSE(store().has("resetint"));
    EXPECT_TRUE(theBoot().object().persistent());
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 0u);
}

struct Recorded {
    int levelreach;
    std::string lands;
};

// Every level of the shipped ladder after the first lands in its scene; any other value (the
// first level, none, beyond the ladder, negative) stays in the first level.
std::vector<Recorded> recordedLevels() {
    std::vector<std::string> errors;
    const LevelTable ladder = parseLevelTable(
        json::parse(std::ifstream(TS_SOURCE_DIR "/assets/Config/Levels.json")), errors);
    std::vector<Recorded> cases;
    for (int level = 2; level <= ladder.count(); ++level)
        cases.push_back({level, ladder.level(level)->scene});
    for (int other : {0, 1, ladder.count() + 1, ladder.count() + 3, -3})
        cases.push_back({other, ladder.level(1)->scene});
    return cases;
}

class ResumeTest : public LevelsTest, public ::testing::WithParamInterface<Recorded> {};

TEST_P(ResumeTest, TheLaunchLandsInTheRecordedLevelWithTheBootObjectAlong) {
    store().setInt("levelreach", GetParam().levelreach);
    launch();
    frames(3);
    EXPECT_EQ(scene(), GetParam().lands);
    LoadLevel& boot = theBoot();  // exactly one, and only the one "Level1" brought
    EXPECT_TRUE(boot.object().persistent());
    EXPECT_EQ(boot.starts, 0);
}

INSTANTIATE_TEST_SUITE_P(LevelReach, ResumeTest, ::testing::ValuesIn(recordedLevels()));

// Writes, on its creation and first frame, what the boot lookup yields at that moment.
struct BootProbe : Component {
    SceneObject* atCreate = nullptr;
    SceneObject* atFirstFrame = nullptr;
    std::size_t taggedAtCreate = 0;
    void onCreate() override {
        atCreate = findBootObject(engine());
        taggedAtCreate = engine().findAllWithTag("LoadLevel").size();
    }
    void onFirstFrame() override { atFirstFrame = findBootObject(engine()); }
};

TEST_F(BootTest, AReloadedFirstLevelResumesThroughItsCopyAndTheLookupYieldsThePersistentOne) {
    engine_->types().add<BootProbe>("BootProbe");
    // One probe before the copy (its first frame runs before the copy's start steps), one after.
    writeLevel(1, json::array({{{"name", "Early"}, {"components", {{{"type", "BootProbe"}}}}},
                               bootObject(),
                               {{"name", "Late"}, {"components", {{{"type", "BootProbe"}}}}}}));
    store().setInt("levelreach", 3);
    launch();
    ASSERT_EQ(scene(), "Level3");
    SceneObject* original = &theBoot().object();

    engine_->loadScene("Level1");
    frames(1);  // "Level1" is in, its copy ran its start steps and went at the end of the frame
    EXPECT_EQ(scene(), "Level1");
    for (const char* name : {"Early", "Late"}) {
        const auto* probe = engine_->find(name)->getComponent<BootProbe>();
        EXPECT_EQ(probe->taggedAtCreate, 2u) << "two objects carry the tag while the copy lives";
        EXPECT_EQ(probe->atCreate, original) << name;
        EXPECT_EQ(probe->atFirstFrame, original) << name;
    }
    EXPECT_EQ(&theBoot().object(), original) << "the copy removed itself, the first one stays";
    frames(1);
    EXPECT_EQ(scene(), "Level3") << "the copy's resume took the player on";
    EXPECT_EQ(findBootObject(*engine_), original);
}

TEST_F(BootTest, AReloadWithinTheHoldStaysAndTheNextOneAfterItResumes) {
    store().setInt("levelreach", 4);
    launch();
    ASSERT_EQ(scene(), "Level4");
    const double pressed = now();
    theBoot().NextLVL();
    EXPECT_EQ(starts(), 1);
    EXPECT_EQ(resetint(), 1);
    EXPECT_EQ(scene(), "Level4") << "a hold loads no scene";

    runUntil(pressed, 1.0);
    load("Level1");
    frames(3);
    EXPECT_EQ(scene(), "Level1") << "1.0 s into the hold";

    runUntil(pressed, 1.45);
    EXPECT_EQ(starts(), 0);
    EXPECT_EQ(resetint(), 0);
    EXPECT_EQ(theBoot().starts, 0);
    load("Level1");
    frames(1);
    EXPECT_EQ(scene(), "Level4") << "the hold is over: the next reload resumes";
}

TEST_F(BootTest, AReloadAfterTheHoldResumes) {
    store().setInt("levelreach", 4);
    launch();
    const double pressed = now();
    theBoot().NextLVL();
    runUntil(pressed, 1.5);
    load("Level1");
    frames(1);
    EXPECT_EQ(scene(), "Level4");
}

TEST_F(BootTest, TheHoldClearsResetintAtOnePointTwoAndStartsAtOnePointFour) {
    launch();
    const double pressed = now();
    LoadLevel& boot = theBoot();
    boot.NextLVL();
    struct Sample {
        double at;
        int starts, resetint;
    };
    for (const Sample s :
         {Sample{1.16, 1, 1}, Sample{1.24, 1, 0}, Sample{1.36, 1, 0}, Sample{1.44, 0, 0}}) {
        runUntil(pressed, s.at);
        EXPECT_EQ(starts(), s.starts) << "at " << s.at << " s";
        EXPECT_EQ(resetint(), s.resetint) << "at " << s.at << " s";
        EXPECT_EQ(boot.starts, s.starts) << "mirror at " << s.at << " s";
        EXPECT_EQ(boot.resetint, s.resetint) << "mirror at " << s.at << " s";
    }
}

TEST_F(BootTest, TwoHoldsOneSecondApartLeaveNoHoldFromOnePointFourOn) {
    store().setInt("levelreach", 2);
    launch();
    ASSERT_EQ(scene(), "Level2");
    const double first = now();
    theBoot().NextLVL();
    runUntil(first, 1.0);
    theBoot().NextLVL();  // the second hold, with the first one's sequence still running
    struct Sample {
        double at;
        int starts, resetint;
    };
    for (const Sample s : {Sample{1.1, 1, 1}, Sample{1.3, 1, 0}, Sample{1.5, 0, 0},
                           Sample{2.3, 0, 0}, Sample{2.5, 0, 0}}) {
        runUntil(first, s.at);
        EXPECT_EQ(starts(), s.starts) << "at " << s.at << " s";
        EXPECT_EQ(resetint(), s.resetint) << "at " << s.at << " s";
    }
    // Within what the second press meant as its hold, a reload resumes all the same.
    theBoot().NextLVL();
    const double third = now();
    runUntil(third, 1.0);
    theBoot().NextLVL();
    runUntil(third, 1.6);
    load("Level1");
    frames(1);
    EXPECT_EQ(scene(), "Level2");
}

TEST_F(BootTest, ALaunchDuringAHoldsFirstWaitDoesNotResumeAndEndsTheHold) {
    store().setInt("levelreach", 5);
    store().setInt("starts", 1);  // the game was closed 0.5 s into a hold
    store().setInt("resetint", 1);
    launch();
    const double launched = now();
    frames(5);
    EXPECT_EQ(scene(), "Level1");
    runUntil(launched, 1.45);
    EXPECT_EQ(starts(), 0);
    EXPECT_EQ(resetint(), 0);
    load("Level1");
    frames(1);
    EXPECT_EQ(scene(), "Level5");
}

TEST_F(BootTest, AStartsLeftAtOneSuppressesEveryResumeUntilAHoldRunsToItsEnd) {
    store().setInt("levelreach", 5);
    store().setInt("starts", 1);  // closed in the last 0.2 s of a hold
    launch();
    for (int i = 0; i < 3; ++i) {
        runUntil(now(), 2.0);
        load("Level1");
        frames(1);
        EXPECT_EQ(scene(), "Level1") << "reload " << i;
    }
    EXPECT_EQ(starts(), 1);
    const double pressed = now();
    theBoot().NextLVL();
    runUntil(pressed, 1.45);
    load("Level1");
    frames(1);
    EXPECT_EQ(scene(), "Level5");
}

TEST_F(BootTest, ACopyStartedInTheFirstWaitIsCutOffAndThePersistentHoldEndsIt) {
    launch();
    const double pressed = now();
    theBoot().NextLVL();
    runUntil(pressed, 0.5);
    load("Level1");  // the copy sees "resetint" 1, starts its own hold end, and is destroyed
    ASSERT_EQ(boots().size(), 1u);
    runUntil(pressed, 1.45);
    EXPECT_EQ(starts(), 0);
    EXPECT_EQ(resetint(), 0);
    EXPECT_EQ(engine_->sequences().running(), 0u)
        << "the copy's sequence (due at 1.9 s) went with it";
}

}  // namespace
}  // namespace ts
