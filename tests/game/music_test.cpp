// The music: the menus' loop before a run and after it, the run's loop during it, cross-faded;
// off with the player's switch; silent with the sound muted.
#include "game/music.h"
#include "game_fixture.h"
#include "menus/settings.h"
#include "platform/audio/audio_player.h"

namespace ts::game_testing {
namespace {

class MusicTest : public GameTest {
  protected:
    Music& music() { return *engine_->findComponents<Music>().front(); }
    AudioPlayer& loop(const char* name) {
        for (AudioPlayer* p : engine_->findComponents<AudioPlayer>(true))
            if (p->object().name() == name) return *p;
        ADD_FAILURE() << "no " << name;
        return *engine_->findComponents<AudioPlayer>(true).front();
    }
    float heard(const char* name) {
        const auto mix = engine_->system<AudioSystem>()->mixState(loop(name));
        return mix && mix->playing ? mix->effectiveGain : 0.0f;
    }
};

TEST_F(MusicTest, TheMenusLoopGivesWayToTheRunsLoopAndComesBackAfterTheFinish) {
    load("Level1");
    frames(2);
    EXPECT_NEAR(heard("Menu Loop"), music().volume, 1e-5f);
    EXPECT_EQ(heard("Run Loop"), 0.0f);
    EXPECT_EQ(loop("Menu Loop").clip->name, "Audio/music_menu");
    EXPECT_EQ(loop("Run Loop").clip->name, "Audio/music_run");
    car()->Play();
    seconds(0.6f);  // half way through the cross-fade: both heard, together as loud as one
    const float menu = heard("Menu Loop"), run = heard("Run Loop");
    EXPECT_GT(menu, 0.0f);
    EXPECT_GT(run, 0.0f);
    EXPECT_NEAR(menu + run, music().volume, 0.02f);
    seconds(1.0f);
    EXPECT_EQ(heard("Menu Loop"), 0.0f);
    EXPECT_NEAR(heard("Run Loop"), music().volume, 1e-5f);
    leave("Finish1", 200.0f);
    seconds(1.5f);
    EXPECT_NEAR(heard("Menu Loop"), music().volume, 1e-5f);
    EXPECT_EQ(heard("Run Loop"), 0.0f);
}

TEST_F(MusicTest, TheSwitchAndTheMuteSilenceIt) {
    load("Level1");
    frames(2);
    ASSERT_GT(heard("Menu Loop"), 0.0f);
    music().TurnOff();
    frames(1);
    EXPECT_EQ(heard("Menu Loop"), 0.0f);
    // Kept for the next scene (in memory here: a run without a data folder).
    load("Level1");
    frames(2);
    EXPECT_FALSE(music().musicOn);
    EXPECT_EQ(heard("Menu Loop"), 0.0f);
    // The settings panel opens on the switch that turns it on again.
    bool onShown = false, offShown = true;
    for (UiRect* r : engine_->findComponents<UiRect>(true)) {
        if (r->object().path() == "Canvas/Settings/MusicON") onShown = r->object().shown();
        if (r->object().path() == "Canvas/Settings/MusicOFF") offShown = r->object().shown();
    }
    EXPECT_TRUE(onShown);
    EXPECT_FALSE(offShown);
    music().TurnOn();
    frames(1);
    EXPECT_GT(heard("Menu Loop"), 0.0f);
    // The settings' mute is the master volume: the music goes with every other sound.
    engine_->findComponents<Settings>(true).front()->Mute();
    frames(1);
    EXPECT_EQ(heard("Menu Loop"), 0.0f);
    EXPECT_GT(loop("Menu Loop").volume, 0.0f) << "the mute is the master volume's, not the loop's";
}

}  // namespace
}  // namespace ts::game_testing
