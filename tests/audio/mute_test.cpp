// The sound switch: master volume 0 silences every player, those already playing, those
// created and started after the switch, and those started between frames (a button's click
// sound plays in the same press that mutes), until the volume comes back.
#include "audio_fixture.h"

namespace ts::testing {
namespace {

struct MuteTest : AudioEngineTest {
    AudioClipPtr tone = toneClip(440.0, 2.0);

    float heard(const AudioPlayer& p) {
        const VoiceState* v = silent_->state(p.voice());
        EXPECT_NE(v, nullptr);
        return v ? v->effectiveGain : -1.0f;
    }
};

TEST_F(MuteTest, EveryPlayerIsSilentFromTheMomentOfTheSwitch) {
    AudioPlayer& engine = addPlayer("Engine", tone, true);
    engine.play();
    frames(2);
    ASSERT_GT(heard(engine), 0.5f) << "a playing loop is heard before the switch";

    // The switch is pressed between frames, and the same press plays a click.
    engine_->settings().masterVolume = 0.0f;
    AudioPlayer& click = addPlayer("Click", tone);
    click.play();
    ASSERT_TRUE(click.isPlaying());
    EXPECT_EQ(heard(click), 0.0f) << "a sound started after the switch is silent at once";
    EXPECT_EQ(mix(click).effectiveGain, 0.0f);

    frames(1);
    // A player created after the switch and starting on its own when shown.
    SceneObject& later = engine_->createObject("Later");
    later.setShown(false);
    AudioPlayer& fresh = later.addComponent<AudioPlayer>();
    fresh.clip = tone;
    fresh.volume = 1.0f;
    later.setShown(true);
    ASSERT_TRUE(fresh.isPlaying());
    EXPECT_EQ(heard(fresh), 0.0f);
    frames(3);
    for (const AudioPlayer* p : {&engine, &click, &fresh}) {
        EXPECT_EQ(heard(*p), 0.0f) << p->object().name();
        EXPECT_EQ(mix(*p).effectiveGain, 0.0f) << p->object().name();
    }
    EXPECT_EQ(silent_->masterGain(), 0.0f);

    // Sound on again: the players are heard at their own volume, no frame end needed for a new one.
    engine_->settings().masterVolume = 1.0f;
    AudioPlayer& again = addPlayer("Again", tone);
    again.play();
    EXPECT_GT(heard(again), 0.5f);
    frames(1);
    EXPECT_GT(heard(engine), 0.5f);
    EXPECT_GT(heard(fresh), 0.5f);
}

}  // namespace
}  // namespace ts::testing
