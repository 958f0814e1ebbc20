// What the screen tells the player around the run (RunHud): the cue and the line before it, the
// bar during it, the finish report beside the finish display's own texts, the records and the
// ladder's ending; and the texts' rules, which cut a tenth towards the side of the line.
#include <gmock/gmock.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "game/finish_texts.h"
#include "game/photo_finish.h"
#include "game/run_hud.h"
#include "game/run_records.h"
#include "game_fixture.h"
#include "platform/data_folder.h"

namespace ts::game_testing {
namespace {

using ::testing::HasSubstr;

struct Reading {
    float kmh, line;
    int unlocks;
    bool last;
    const char* reading;
    const char* verdict;
};

TEST(FinishTexts, ATenthIsCutTowardsTheSideOfTheLineTheSpeedIsOn) {
    const Reading cases[] = {
        {209.46f, 210.0f, 2, false, "209.4 km/h", "0.6 km/h short of 210"},
        {209.96f, 210.0f, 2, false, "209.9 km/h", "0.1 km/h short of 210"},
        {210.0f, 210.0f, 2, false, "210.0 km/h", "Right on 210: faster passes"},
        {210.01f, 210.0f, 2, false, "210.1 km/h", "FAST PASS! Level 2 unlocked"},
        {341.2f, 340.0f, 6, true, "341.2 km/h", "FAST PASS! Ladder complete"},
        {212.44f, 212.5f, 3, false, "212.4 km/h", "0.1 km/h short of 212.5"},
        {150.0f, 210.0f, 2, false, "150.0 km/h", "60.0 km/h short of 210"},
    };
    for (const Reading& c : cases) {
        SCOPED_TRACE(c.kmh);
        EXPECT_EQ(trapReading(c.kmh, c.line), c.reading);
        EXPECT_EQ(verdict(c.kmh, c.line, c.unlocks, c.last), c.verdict);
    }
    // A damaged row's line nobody passes: nothing said about it.
    EXPECT_EQ(verdict(300.0f, std::numeric_limits<float>::infinity(), 2, false), "");
    // Every float near the line reads on its own side of it: the whole-number text shows 210 on
    // both sides of 210, the reading never does.
    for (float v = 209.0f; v < 211.0f; v = std::nextafter(v, 212.0f)) {
        const long long tenths = trapTenths(v, 210.0f);
        if (v > 210.0f) {
            ASSERT_GT(tenths, 2100) << v;
        } else if (v < 210.0f) {
            ASSERT_LT(tenths, 2100) << v;
        }
        // and it is the speed's tenth, not another one's
        ASSERT_LE(std::abs(static_cast<double>(tenths) - v * 10.0), 1.0) << v;
    }
}

TEST(RunRecordsFile, ReadsBackWhatItWritesAndRefusesWhatItCannotUse) {
    RunRecords r;
    r.at("Level1") = {"Level1", 3, 2, 212.4372f};
    r.at("Level2") = {"Level2", 1, 0, 244.0f};
    RunRecords back;
    std::string error;
    ASSERT_TRUE(readRunRecords(writeRunRecords(r), back, error)) << error;
    ASSERT_EQ(back.levels.size(), 2u);
    EXPECT_EQ(back.find("Level1")->runs, 3);
    EXPECT_EQ(back.find("Level1")->passedAt, 2);
    EXPECT_EQ(back.find("Level1")->best, 212.4372f);
    const char* bad[] = {
        "",
        "something else\n",
        "trapspeed-records 1\nLevel1 runs 3 passed 4 best 200\n",  // passed after more runs
        "trapspeed-records 1\nLevel1 runs -1 passed 0 best 200\n",
        "trapspeed-records 1\nLevel1 runs 1 passed 0 best nan\n",
        "trapspeed-records 1\nLevel1 runs 1 passed 0 best 200 more\n",
        "trapspeed-records 1\nLevel1 runs 1 passed 0 best 200\nLevel1 runs 2 passed 0 best 1\n",
    };
    for (const char* text : bad) EXPECT_FALSE(readRunRecords(text, back, error)) << text;
    EXPECT_THAT(error, HasSubstr("line 3"));
}

class RunHudTest : public GameTest {
  protected:
    RunHud& hud() { return *engine_->find("Canvas/Run HUD")->getComponent<RunHud>(); }
    std::string textAt(const std::string& path) {
        for (auto* t : engine_->findComponents<TextWidget>(true))
            if (t->object().path() == path) return t->text;
        return "<none>";
    }
    bool shownAt(const std::string& path) { return engine_->find(path) != nullptr; }
    // Level1 as such: a fast pass before would send its boot object on to the level reached.
    void loadFirst() {
        store().setInt("levelreach", 0);
        load("Level1");
    }
    // The finish display of a run begun with the play button.
    void finishAt(const std::string& tag, float kmh) {
        car()->Play();
        frames(1);
        leave(tag, kmh);
        frames(1);
    }
    // A data folder of the test's own, so records are kept.
    void keepRecords() {
        dir_ = std::filesystem::temp_directory_path() /
               ("ts_hud_" + std::to_string(::getpid()) + "_" + std::to_string(++made_));
        std::filesystem::remove_all(dir_);
        engine_->addSystem<DataFolder>(dir_);
    }
    ~RunHudTest() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    static inline int made_ = 0;
};

TEST_F(RunHudTest, TheCueTheLineAndTheBarComeAndGoWithTheRun) {
    load("Level1");
    EXPECT_EQ(textAt("Canvas/Run HUD/Goal"), "FAST PASS 210 km/h");
    EXPECT_TRUE(shownAt("Canvas/Run HUD/Goal"));
    EXPECT_FALSE(shownAt("Canvas/Run HUD/Hold Cue"));
    EXPECT_FALSE(shownAt("Canvas/Run HUD/Progress"));
    EXPECT_FALSE(hud().running);
    // A menu over the screen takes the line away until it closes.
    buttonOf("OpenSettings").click();
    frames(1);
    EXPECT_FALSE(shownAt("Canvas/Run HUD/Goal"));
    engine_->find("Canvas/Settings/Close")->getComponent<Button>()->click();
    frames(1);
    EXPECT_TRUE(shownAt("Canvas/Run HUD/Goal"));

    car()->Play();
    frames(2);
    EXPECT_TRUE(hud().running);
    EXPECT_TRUE(shownAt("Canvas/Run HUD/Hold Cue")) << "nothing says what to do after PLAY";
    EXPECT_TRUE(shownAt("Canvas/Run HUD/Progress"));
    engine_->input().setPointer(true);
    seconds(5.0f);
    EXPECT_FALSE(shownAt("Canvas/Run HUD/Hold Cue")) << "the cue stays after the first hold";
    const float early = hud().progress;
    seconds(5.0f);
    const auto* bar = engine_->find("Canvas/Run HUD/Progress")->getComponent<ProgressBar>();
    EXPECT_GT(hud().progress, early + 0.1f);
    EXPECT_EQ(bar->progress, hud().progress);
    EXPECT_LT(bar->ghost, 0.0f) << "no best run here: no ghost on the bar";
    EXPECT_TRUE(shownAt("Canvas/Run HUD/Goal"));
    // At the line the bar is full and the run is over.
    for (int i = 0; i < 50 * 40 && !hud().finished; ++i) frames(1);
    ASSERT_TRUE(hud().finished);
    EXPECT_FALSE(hud().running);
    EXPECT_FALSE(shownAt("Canvas/Run HUD/Progress"));
    EXPECT_FALSE(shownAt("Canvas/Run HUD/Goal"));
    EXPECT_GT(bar->progress, 0.97f);
}

TEST_F(RunHudTest, TheLastLevelIsJudgedByTheLineItsFinishCarries) {
    load("Level6");
    EXPECT_EQ(textAt("Canvas/Run HUD/Goal"), "FAST PASS 340 km/h");
    EXPECT_EQ(hud().line, ladder().level(5)->fastPass);
}

TEST_F(RunHudTest, TheShopSaysWhatEachUpgradesNextLevelGives) {
    load("Level1");
    EXPECT_EQ(textAt("Canvas/Pre-run/EngineUpgradeBut/Gives"), "+10 N\u00b7m");
    EXPECT_EQ(textAt("Canvas/Pre-run/BoostUpgradeBut/Gives"), "+0.02 s OF NITRO");
    EXPECT_EQ(textAt("Canvas/Pre-run/EarningsUpgradeBut/Gives"), "+1 $ PER km/h");
}

TEST_F(RunHudTest, TheFinishPanelSaysHowCloseItWasBesideTheDisplaysOwnTexts) {
    struct Case {
        float kmh;
        const char* speed;  // the finish display's own "F0" text
        const char* exact;
        const char* verdict;
        bool pass;
    };
    const Case cases[] = {
        {209.44f, "209 km/h", "TRAP 209.4 km/h", "0.6 km/h short of 210", false},
        {209.6f, "210 km/h", "TRAP 209.6 km/h", "0.4 km/h short of 210", false},
        {210.4f, "210 km/h", "TRAP 210.4 km/h", "FAST PASS! Level 2 unlocked", true},
        {212.0f, "212 km/h", "TRAP 212.0 km/h", "FAST PASS! Level 2 unlocked", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kmh);
        loadFirst();
        finishAt("Finish1", c.kmh);
        EXPECT_EQ(text("FinishSpeed"), c.speed);
        EXPECT_EQ(textAt("Canvas/Finish Panel/Exact"), c.exact);
        EXPECT_EQ(textAt("Canvas/Finish Panel/Verdict"), c.verdict);
        EXPECT_EQ(hud().passed, c.pass);
        EXPECT_EQ(shown("nextdoi"), c.pass) << "the rules' next-level button";
        // Without a data folder nothing is kept, so no record is claimed.
        EXPECT_FALSE(shownAt("Canvas/Finish Panel/Best"));
    }
}

TEST_F(RunHudTest, ABestIsNewOnlyAgainstTheLevelsStoredRecordAndRunsAreCountedToThePass) {
    keepRecords();
    const std::pair<float, const char*> runs[] = {{205.2f, "NEW BEST"},
                                                  {203.0f, "BEST 205.2 km/h"},
                                                  {211.07f, "NEW BEST"},
                                                  {211.0f, "BEST 211.1 km/h"}};
    for (const auto& [kmh, best] : runs) {
        SCOPED_TRACE(kmh);
        loadFirst();
        finishAt("Finish1", kmh);
        EXPECT_EQ(textAt("Canvas/Finish Panel/Best"), best);
    }
    RunRecords kept;
    std::string error;
    std::ifstream in(dir_ / RunRecordBook::kFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(readRunRecords(text, kept, error)) << error;
    const LevelRecord* r = kept.find("Level1");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->runs, 4);
    EXPECT_EQ(r->passedAt, 3) << "the first pass was the third run";
    EXPECT_EQ(r->best, 211.07f);
    EXPECT_TRUE(store().entries().size() > 0);
    for (const StoreEntry& e : store().entries())
        EXPECT_EQ(e.key.find("best"), std::string::npos) << "a record went into the store";
}

TEST_F(RunHudTest, AnUnreadableRecordsFileIsKeptAsideBeforeANewOneIsWritten) {
    keepRecords();
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / RunRecordBook::kFile) << "trapspeed-records 1\nLevel1 runs x\n";
    load("Level1");
    finishAt("Finish1", 200.0f);
    EXPECT_EQ(textAt("Canvas/Finish Panel/Best"), "NEW BEST");
    int aside = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir_))
        if (f.path().filename().string().rfind("records.txt.bad-", 0) == 0) ++aside;
    EXPECT_EQ(aside, 1);
    RunRecords kept;
    std::string error;
    std::ifstream in(dir_ / RunRecordBook::kFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(readRunRecords(text, kept, error)) << error;
}

TEST_F(RunHudTest, TheLastLevelsFastPassEndsTheLadderAndKeepsItsNextLevelButton) {
    keepRecords();
    // The runs that took the player up the ladder, as the records have them.
    for (int k = 1; k <= 5; ++k) {
        load(ladder().level(k)->scene);
        finishAt(ladder().level(k)->finishTag, ladder().level(k)->fastPass + 1.0f);
    }
    load("Level6");
    finishAt("Finish5", 330.0f);  // a miss first: no ending
    seconds(0.5f);
    EXPECT_FALSE(shownAt("Canvas/Ending"));
    load("Level6");
    finishAt("Finish5", 352.37f);
    seconds(0.5f);
    ASSERT_TRUE(shownAt("Canvas/Ending"));
    EXPECT_EQ(textAt("Canvas/Finish Panel/Verdict"), "FAST PASS! Ladder complete");
    EXPECT_EQ(textAt("Canvas/Ending/Level 1/Best"), "211.0 km/h");
    EXPECT_EQ(textAt("Canvas/Ending/Level 1/Runs"), "1 RUN");
    EXPECT_EQ(textAt("Canvas/Ending/Level 6/Best"), "352.4 km/h");
    EXPECT_EQ(textAt("Canvas/Ending/Level 6/Runs"), "2 RUNS");
    EXPECT_EQ(textAt("Canvas/Ending/Total"), "THE LADDER IN 7 RUNS");
    // The rules' next-level button is still there beneath it, and loads scene-list index 5.
    EXPECT_TRUE(shown("nextsase"));
    engine_->find("Canvas/Ending/Close")->getComponent<Button>()->click();
    frames(1);
    EXPECT_FALSE(shownAt("Canvas/Ending"));
    ASSERT_TRUE(buttonOf("nextsase").click());
    frames(1);
    EXPECT_EQ(engine_->activeSceneIndex(), 5);
}

TEST_F(RunHudTest, TheEndingWaitsForThePhotoFinish) {
    engine_->settings().cinematics = true;
    load("Level6");
    car()->Play();
    engine_->input().setPointer(true);
    seconds(3.0f);
    // The car left the line at 352 km/h three seconds into its run: the recorder has the steps.
    leave("Finish5", 352.0f);
    seconds(0.5f);
    const auto replays = engine_->findComponents<PhotoFinish>();
    ASSERT_EQ(replays.size(), 1u);
    PhotoFinish* replay = replays.front();
    EXPECT_TRUE(replay->playing);
    EXPECT_FALSE(shownAt("Canvas/Ending"));
    replay->Skip();
    frames(2);
    EXPECT_TRUE(shownAt("Canvas/Ending"));
}

}  // namespace
}  // namespace ts::game_testing
