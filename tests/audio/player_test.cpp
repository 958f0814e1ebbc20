// Players, filters, the listener and the audio system over the silent backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio_fixture.h"

namespace ts::testing {
namespace {

using PlayerTest = AudioEngineTest;

// Each pass uses a new player, so the position starts at 0. Ten frames of 0.02 s make 0.2 s, which
// pitch 2 turns into 0.4 s of clip and pitch 0.5 into 0.1 s.
TEST_F(PlayerTest, ClipPositionAdvancesByFrameTimeTimesPitch) {
    for (float pitch : {1.0f, 2.0f, 0.5f}) {
        SCOPED_TRACE(pitch);
        AudioPlayer& p = addPlayer("P", toneClip(440, 2.0));
        p.pitch = pitch;
        p.play();  // between frames: the next frame counts in full
        EXPECT_TRUE(p.isPlaying());
        EXPECT_FLOAT_EQ(p.time(), 0.0f);
        frames(10);
        EXPECT_TRUE(p.isPlaying());
        EXPECT_NEAR(p.time(), 0.2f * pitch, 1e-5f);
        EXPECT_NEAR(mix(p).pitch, pitch, 1e-6f);
        // The object is destroyed and one more frame is run, so the next pitch starts without this
        // player still sounding.
        engine_->destroy(p.object());
        frames(1);
    }
}

// A behaviour starting a player from its per-frame routine, once.
struct Starter : Component {
    // Must be set before the first frame runs, because onFrame uses it without a null check.
    AudioPlayer* player = nullptr;
    bool done = false;
    void onFrame() override {
        // Calling play() on a playing player restarts its clip, so without this flag the position
        // would go back to 0 in every frame.
        if (!done) player->play();
        done = true;
    }
};

// A start from inside a frame must not be credited with that frame's time, unlike a start between
// frames, which gets the next frame in full. The five frames that follow therefore give exactly 5
// x 0.02 = 0.1 s, not 0.12 s.
TEST_F(PlayerTest, APlayerStartedInsideAFrameHasPlayedNothingAtThatFramesEnd) {
    AudioPlayer& p = addPlayer("P", toneClip(440, 1.0));
    auto& starter = engine_->createObject("S").addComponent<Starter>();
    starter.player = &p;
    frames(1);  // its first-frame step and first per-frame routine run in this frame
    EXPECT_TRUE(p.isPlaying());
    EXPECT_FLOAT_EQ(p.time(), 0.0f);
    frames(5);
    EXPECT_NEAR(p.time(), 0.1f, 1e-5f);
}

TEST_F(PlayerTest, NonLoopingPlayersStopAtTheClipEndLoopingOnesWrap) {
    AudioPlayer& once = addPlayer("Once", toneClip(440, 0.5));
    AudioPlayer& looped = addPlayer("Loop", toneClip(440, 0.5), true);
    looped.pitch = 1.5f;
    once.play();
    looped.play();
    frames(24);  // 0.48 s
    EXPECT_TRUE(once.isPlaying());
    EXPECT_NEAR(once.time(), 0.48f, 1e-5f);
    frames(1);  // 0.5 s: the end
    EXPECT_FALSE(once.isPlaying());
    // A player that ran out reports position 0, not the clip's length, just as a stopped one does.
    EXPECT_FLOAT_EQ(once.time(), 0.0f);
    // 25 frames at pitch 1.5 = 0.75 s of a 0.5 s loop.
    EXPECT_TRUE(looped.isPlaying());
    EXPECT_NEAR(looped.time(), 0.25f, 1e-4f);
    frames(100);
    EXPECT_TRUE(looped.isPlaying());
    // In all 125 frames x 0.02 s x 1.5 = 3.75 s of clip have gone by: seven whole loops of 0.5 s
    // and 0.25 s left over. That is the middle of the loop, so small rounding errors cannot push
    // the position across the wrap.
    EXPECT_NEAR(looped.time(), std::fmod(125 * 0.02f * 1.5f, 0.5f), 1e-3f);
}

// A run whose mix nobody reads hands the voices only their rate: clips must still advance by
// pitch, end, loop and start again exactly as with the mix worked out (no Doppler here), and
// there is no mix to read.
TEST_F(PlayerTest, WithTheMixUnreadClipsAdvanceEndAndLoopAsWithIt) {
    std::vector<std::vector<float>> times;
    for (const bool unread : {false, true}) {
        SCOPED_TRACE(unread);
        audio_->setMixUnread(unread);
        AudioPlayer& once = addPlayer("Once", toneClip(440, 0.5));
        AudioPlayer& looped = addPlayer("Loop", toneClip(440, 0.5), true);
        once.pitch = 1.25f;
        looped.pitch = 1.5f;
        looped.object().setPosition({3.0f, 0.0f, 0.0f});
        once.play();
        looped.play();
        std::vector<float>& t = times.emplace_back();
        for (int i = 0; i < 60; ++i) {
            if (i == 30) {
                once.pitch = 0.5f;  // a new rate, then started again
                once.play();
            }
            looped.object().setPosition({3.0f, 0.0f, 0.1f * i});
            frames(1);
            t.push_back(once.isPlaying() ? once.time() : -1.0f);
            t.push_back(looped.time());
        }
        EXPECT_EQ(audio_->mixState(once).has_value(), !unread);
        engine_->destroy(once.object());
        engine_->destroy(looped.object());
        frames(1);
    }
    ASSERT_EQ(times[0].size(), times[1].size());
    for (std::size_t i = 0; i < times[0].size(); ++i) ASSERT_EQ(times[0][i], times[1][i]) << i;
    EXPECT_TRUE(std::count(times[0].begin(), times[0].end(), -1.0f) > 0) << "the one-shot ended";
}

TEST_F(PlayerTest, StopAndPlayRestartFromTheBeginning) {
    AudioPlayer& p = addPlayer("P", toneClip(440, 1.0));
    p.play();
    frames(10);
    p.stop();
    EXPECT_FALSE(p.isPlaying());
    EXPECT_FLOAT_EQ(p.time(), 0.0f);
    // Frames that pass while the player is stopped must not move its position.
    frames(5);
    EXPECT_FLOAT_EQ(p.time(), 0.0f);
    p.play();
    frames(5);
    // A resumed clip would stand at 0.2 + 0.1 = 0.3 s here; 0.1 s shows that play() began again
    // from the start.
    EXPECT_NEAR(p.time(), 0.1f, 1e-5f);
    p.play();  // restart while playing
    EXPECT_FLOAT_EQ(p.time(), 0.0f);
    EXPECT_TRUE(p.isPlaying());
}

// A null clip is a valid setting: play() does nothing, the player never counts as playing, and the
// length reads as 0.
TEST_F(PlayerTest, WithoutAClipNothingPlays) {
    AudioPlayer& p = addPlayer("P", nullptr);
    p.play();
    frames(2);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_FLOAT_EQ(p.clipLength(), 0.0f);
}

TEST_F(PlayerTest, ChangingTheClipStopsThePlayerAndTheNextPlayUsesTheNewClip) {
    auto a = toneClip(440, 1.0), b = toneClip(880, 0.3);
    AudioPlayer& p = addPlayer("P", a, true);
    p.play();
    frames(5);
    p.clip = b;
    // The swap is checked after a frame has run, and the player must then be stopped, although it
    // was looping, rather than carry on with either clip.
    frames(1);
    EXPECT_FALSE(p.isPlaying());
    // The skid pattern: set the clip and start it in the same step.
    p.clip = a;
    p.play();
    ASSERT_NE(silent_->state(p.voice()), nullptr);
    // No frame has run since the clip was set, so play() itself must have handed it to the voice.
    // The comparison is by pointer: the voice has to hold this very clip, not one with equal
    // samples.
    EXPECT_EQ(silent_->state(p.voice())->clip, a);
    EXPECT_TRUE(p.isPlaying());
}

TEST_F(PlayerTest, PlayWhenEnabledFollowsTheObjectsShownState) {
    SceneObject& o = engine_->createObject("O");
    // Hidden before the player is added, so that playOnEnable cannot start it while its clip and
    // loop flag are still unset.
    o.setShown(false);
    AudioPlayer& p = o.addComponent<AudioPlayer>();
    p.clip = toneClip(440, 1.0);
    p.loop = true;  // playOnEnable defaults to true
    p.play();       // inactive: refused
    EXPECT_FALSE(p.isPlaying());
    o.setShown(true);
    EXPECT_TRUE(p.isPlaying());
    frames(5);
    o.setShown(false);
    EXPECT_FALSE(p.isPlaying());
    o.setShown(true);
    EXPECT_TRUE(p.isPlaying());
    // The five frames had moved the loop to 0.1 s, so a position of 0 means that showing the
    // object again restarts the clip instead of resuming it.
    EXPECT_FLOAT_EQ(p.time(), 0.0f);
    p.setEnabled(false);
    EXPECT_FALSE(p.isPlaying());
}

TEST_F(PlayerTest, AOneShotRemovedAfterItsClipLengthPlaysUntilItIsRemoved) {
    SceneObject& o = engine_->createObject("Gear Shifting AudioSource");
    AudioPlayer& p = o.addComponent<AudioPlayer>();
    p.playOnEnable = true;
    p.clip = toneClip(440, 0.3);
    p.play();
    engine_->destroyAfter(o, p.clipLength());
    // The player lives on the object, so the reference p is only valid while the object exists.
    // The loop tests this ref before each use of p and ends once the object is destroyed; the
    // limit of 40 stops the test from hanging if that never happens.
    const Ref<SceneObject> ref(&o);
    int framesPlaying = 0;
    for (int i = 0; i < 40 && ref; ++i) {
        EXPECT_TRUE(p.isPlaying()) << "frame " << i;
        ++framesPlaying;
        frames(1);
    }
    EXPECT_FALSE(ref);
    // The clip's end and the removal both fall on the 15th frame. The loop checks isPlaying()
    // before each frame, so it must never see a player that has stopped but is still there.
    EXPECT_EQ(framesPlaying, 15);  // 0.3 s of 0.02 s frames
    EXPECT_EQ(silent_->liveVoices(), 0u);
    EXPECT_EQ(audio_->playerCount(), 0u);
}

TEST_F(PlayerTest, MasterVolumeScalesEveryPlayersGain) {
    AudioPlayer& a = addPlayer("A", toneClip(440, 1.0), true);
    AudioPlayer& b = addPlayer("B", toneClip(440, 1.0), true);
    a.volume = 0.8f;
    b.volume = 0.4f;
    a.play();
    b.play();
    for (float master : {1.0f, 0.25f, 0.0f}) {
        engine_->settings().masterVolume = master;
        frames(1);
        // At master 0.25 the two gains become 0.8 x 0.25 = 0.2 and 0.4 x 0.25 = 0.1, so the
        // balance between players is kept at every level.
        EXPECT_NEAR(mix(a).effectiveGain, 0.8f * master, 1e-6f);
        EXPECT_NEAR(mix(b).effectiveGain, 0.4f * master, 1e-6f);
        EXPECT_NEAR(silent_->state(a.voice())->effectiveGain, 0.8f * master, 1e-6f);
        EXPECT_FLOAT_EQ(silent_->masterGain(), master);
    }
    audio_->setMasterVolume(2.0f);  // capped
    frames(1);
    EXPECT_FLOAT_EQ(audio_->masterVolume(), 1.0f);
    // Without the cap the gain would be 0.8 x 2 = 1.6. It also shows that players silenced by the
    // last master value, 0, come back.
    EXPECT_NEAR(mix(a).effectiveGain, 0.8f, 1e-6f);
}

TEST_F(PlayerTest, PositionalPlayersAttenuateWithTheDistanceToTheListener) {
    SceneObject& camera = engine_->createObject("Camera");
    camera.addComponent<AudioListener>();
    // Adding the component makes its object the listener at once, before any frame has run.
    EXPECT_EQ(audio_->listener(), &camera);
    AudioPlayer& p = addPlayer("Engine", toneClip(440, 1.0), true);
    p.minDistance = 5;
    p.maxDistance = 50;
    p.spatialBlend = 1;
    p.dopplerLevel = 0;
    p.play();
    p.object().setPosition({0, 0, 100});
    struct Step {
        float cameraZ, gain;
    };
    // With the player at z 100, the gain is 5 divided by the distance, held between 5 and 50 m.
    // Camera z 0 is 100 m away and gives 5/50 = 0.1, z 80 gives 5/20 = 0.25, z 90 gives 5/10 =
    // 0.5, z 97 is inside the minimum and gives 1, and z -400 is again beyond the maximum.
    for (const Step s :
         {Step{0, 0.1f}, Step{80, 0.25f}, Step{90, 0.5f}, Step{97, 1.0f}, Step{-400, 0.1f}}) {
        camera.setPosition({0, 0, s.cameraZ});
        frames(1);
        EXPECT_NEAR(mix(p).effectiveGain, s.gain, 1e-5f) << "camera at z " << s.cameraZ;
    }
    // A 2D player ignores the distance.
    p.spatialBlend = 0;
    frames(1);
    // The camera is still 500 m away, so full gain can only come from the blend of 0. The
    // direction then falls back to straight ahead.
    EXPECT_NEAR(mix(p).effectiveGain, 1.0f, 1e-6f);
    EXPECT_EQ(mix(p).mix.direction, glm::vec3(0, 0, 1));
}

// A level makes two listeners: the player camera's and the finish view's, which the scene hides
// in its first frame. The ears go back to the camera, not to the world origin, and when the
// player camera itself is hidden at the hand-over the finish view's take over.
TEST_F(PlayerTest, WhenTheLatestListenerStopsTheOneBeforeItHearsAgain) {
    SceneObject& camera = engine_->createObject("Camera");
    camera.addComponent<AudioListener>();
    SceneObject& view = engine_->createObject("Finish View");
    view.addComponent<AudioListener>();
    EXPECT_EQ(audio_->listener(), &view) << "the latest one made hears";
    view.setShown(false);
    EXPECT_EQ(audio_->listener(), &camera);
    view.setShown(true);
    camera.setShown(false);
    EXPECT_EQ(audio_->listener(), &view);
    view.setShown(false);
    EXPECT_EQ(audio_->listener(), nullptr) << "none active: the origin";
    // A car far off is heard from the camera at its distance once it is back.
    camera.setShown(true);
    AudioPlayer& p = addPlayer("Engine", toneClip(440, 1.0), true);
    p.minDistance = 5;
    p.maxDistance = 50;
    p.spatialBlend = 1;
    p.dopplerLevel = 0;
    p.play();
    p.object().setPosition({0, 0, 1000});
    camera.setPosition({0, 0, 990});
    frames(1);
    EXPECT_NEAR(mix(p).effectiveGain, 0.5f, 1e-5f);
}

TEST_F(PlayerTest, MovingPlayersGetADopplerShiftScaledByTheirLevel) {
    SceneObject& camera = engine_->createObject("Camera");
    audio_->setListener(&camera);
    AudioPlayer& fast = addPlayer("Fast", toneClip(440, 1.0), true);
    AudioPlayer& flat = addPlayer("Flat", toneClip(440, 1.0), true);
    for (AudioPlayer* p : {&fast, &flat}) {
        p->spatialBlend = 1;
        p->play();
    }
    fast.dopplerLevel = 0.5f;
    flat.dopplerLevel = 0.0f;
    // Both drive towards the camera at 40 m/s from 200 m.
    for (int i = 0; i < 5; ++i) {
        // No velocity is set anywhere: it has to come from the change in position. Each frame
        // moves 40 x 0.02 = 0.8 m closer to the camera.
        const glm::vec3 pos(0, 0, 200.0f - 40.0f * 0.02f * static_cast<float>(i));
        fast.object().setPosition(pos);
        flat.object().setPosition(pos);
        frames(1);
    }
    // A level of 0.5 halves the speed that counts, so 40 m/s acts as 20 m/s and the pitch is c /
    // (c - 20).
    EXPECT_NEAR(mix(fast).pitch, kSpeedOfSound / (kSpeedOfSound - 20.0f), 1e-3f);
    EXPECT_FLOAT_EQ(mix(flat).pitch, 1.0f);
    // A teleport is not a speed.
    fast.object().setPosition({0, 0, 5000});
    // The jump covers about 4,800 m in 0.02 s, some 240,000 m/s. It must be dropped altogether,
    // leaving a pitch of exactly 1, and not merely limited to the largest shift.
    frames(1);
    EXPECT_FLOAT_EQ(mix(fast).pitch, 1.0f);
}

TEST_F(PlayerTest, FiltersOnTheSameObjectShapeThatPlayer) {
    AudioPlayer& p = addPlayer("Turbo", toneClip(3000, 1.0), true);
    AudioPlayer& other = addPlayer("Other", toneClip(3000, 1.0), true);
    auto& hp = p.object().addComponent<HighPassFilter>();
    hp.cutoffFrequency = 10000.0f;
    // The expected gain below is worked out from the cutoff alone, so this resonance value must
    // not change it.
    hp.highpassResonanceQ = 10.0f;
    auto& lp = p.object().addComponent<LowPassFilter>();
    lp.cutoffFrequency = 3000.0f;
    p.play();
    other.play();
    frames(1);
    EXPECT_TRUE(mix(p).mix.highPass);
    EXPECT_FLOAT_EQ(mix(p).mix.highPassGainLF, highPassGainLF(10000.0f));
    EXPECT_TRUE(mix(p).mix.lowPass);
    EXPECT_FLOAT_EQ(mix(p).mix.lowPassGainHF, lowPassGainHF(3000.0f));
    EXPECT_FALSE(mix(other).mix.lowPass);
    EXPECT_FALSE(mix(other).mix.highPass);
    // A disabled filter stays on the object but no longer counts: the flag clears and the gain
    // returns to exactly 1, which means unfiltered.
    lp.setEnabled(false);
    frames(1);
    EXPECT_FALSE(mix(p).mix.lowPass);
    EXPECT_EQ(mix(p).mix.lowPassGainHF, 1.0f);
}

// The filters are looked up once and kept: a filter added to, or destroyed on, a playing
// player's object must still reach its mix from the next frame on.
TEST_F(PlayerTest, FiltersAddedOrDestroyedLaterReachTheMix) {
    AudioPlayer& p = addPlayer("Turbo", toneClip(3000, 1.0), true);
    p.play();
    frames(2);
    EXPECT_FALSE(mix(p).mix.lowPass);
    auto& lp = p.object().addComponent<LowPassFilter>();
    lp.cutoffFrequency = 2000.0f;
    frames(1);
    EXPECT_TRUE(mix(p).mix.lowPass);
    EXPECT_FLOAT_EQ(mix(p).mix.lowPassGainHF, lowPassGainHF(2000.0f));
    auto& hp = p.object().addComponent<HighPassFilter>();
    frames(1);
    EXPECT_TRUE(mix(p).mix.highPass);
    engine_->destroy(lp);
    frames(2);
    EXPECT_FALSE(mix(p).mix.lowPass);
    EXPECT_TRUE(mix(p).mix.highPass);
    engine_->destroy(hp);
    // The replacement has another cutoff than the destroyed filter, 4000 against 2000, so a player
    // still holding on to the old one would show up in the gain.
    auto& lp2 = p.object().addComponent<LowPassFilter>();
    lp2.cutoffFrequency = 4000.0f;
    frames(2);
    EXPECT_FALSE(mix(p).mix.highPass);
    EXPECT_FLOAT_EQ(mix(p).mix.lowPassGainHF, lowPassGainHF(4000.0f));
}

TEST_F(PlayerTest, PlayersOutliveNeitherTheirObjectNorTheSystem) {
    AudioPlayer& p = addPlayer("P", toneClip(440, 1.0), true);
    p.play();
    EXPECT_EQ(silent_->liveVoices(), 1u);
    engine_->destroy(p.object());
    frames(1);
    EXPECT_EQ(silent_->liveVoices(), 0u);
    // Players still alive when the engine goes release their voices first.
    addPlayer("Q", toneClip(440, 1.0), true).play();
    frames(1);
    // Q is still looping here. Nothing is asserted afterwards: the check is that the teardown
    // itself gets through, with the player letting go of its voice while the backend still exists.
    engine_.reset();
}

// With no audio system added to the engine, play() has to be harmless. The length comes from the
// clip itself, so it still reads 0.5 s.
TEST(AudioWithoutSystem, PlayersKeepTheirSettingsButNeverPlay) {
    EngineContext::Config config;
    config.assetsRoot = std::filesystem::temp_directory_path();
    EngineContext engine(config);
    engine.log().setEchoToStderr(false);
    AudioPlayer& p = engine.createObject("P").addComponent<AudioPlayer>();
    p.clip = toneClip(440, 0.5);
    p.play();
    engine.frame(0.02);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_FLOAT_EQ(p.clipLength(), 0.5f);
}

}  // namespace
}  // namespace ts::testing

namespace ts::testing {
namespace {

// The silent backend keeps a voice's settings and works its mix out only when read; what it
// reports and how far its clips advance must be what the full mix says.
struct SilentVoiceCase {
    const char* name;
    VoiceParams params;
    ListenerState listener;
};

// Each case is built by copying the one before, so volume 0.7 and pitch 1.3 carry through all
// three, and a change to an earlier case also changes the later ones.
std::vector<SilentVoiceCase> silentVoiceCases() {
    std::vector<SilentVoiceCase> cases;
    VoiceParams flat;
    flat.volume = 0.7f;
    flat.pitch = 1.3f;
    cases.push_back({"2D", flat, {}});
    VoiceParams closing = flat;
    closing.spatialBlend = 1.0f;
    closing.minDistance = 2.0f;
    closing.maxDistance = 80.0f;
    closing.position = {3.0f, 1.0f, 30.0f};
    closing.velocity = {0.0f, 0.0f, -40.0f};
    closing.lowPass = true;
    closing.lowPassCutoff = 2000.0f;
    ListenerState turned;
    turned.position = {0.0f, 1.5f, -2.0f};
    turned.rotation = glm::angleAxis(0.6f, glm::vec3(0, 1, 0));
    turned.velocity = {0.0f, 0.0f, 10.0f};
    cases.push_back({"closing 3D", closing, turned});
    VoiceParams half = closing;
    half.spatialBlend = 0.5f;
    // The level doubles the speeds that count for the Doppler shift, while the blend of 0.5 puts
    // this case between the 2D and the fully positional law.
    half.dopplerLevel = 2.0f;
    half.lowPass = false;
    half.highPass = true;
    half.highPassCutoff = 600.0f;
    half.velocity = {0.0f, 0.0f, 25.0f};
    half.loop = true;
    cases.push_back({"half-blended, receding", half, turned});
    return cases;
}

// The comparisons are exact on purpose: a mix worked out late must be the same calculation as
// computeMix, not a close one. A field added to VoiceMix needs its own line here, or a difference
// in it goes unnoticed.
void expectSameMix(const VoiceMix& got, const VoiceMix& want) {
    EXPECT_EQ(got.gain, want.gain);
    EXPECT_EQ(got.pitch, want.pitch);
    EXPECT_EQ(got.loop, want.loop);
    EXPECT_EQ(got.spatialBlend, want.spatialBlend);
    EXPECT_EQ(got.direction, want.direction);
    EXPECT_EQ(got.distance, want.distance);
    EXPECT_EQ(got.lowPassGainHF, want.lowPassGainHF);
    EXPECT_EQ(got.highPassGainLF, want.highPassGainLF);
    EXPECT_EQ(got.lowPass, want.lowPass);
    EXPECT_EQ(got.highPass, want.highPass);
}

TEST(SilentBackendMix, ReadsTheFullMixAndAdvancesByItsPitchWhereverTheSettingsArrive) {
    for (const SilentVoiceCase& c : silentVoiceCases()) {
        SCOPED_TRACE(c.name);
        const VoiceMix want = computeMix(c.params, c.listener);
        // A pitch of 1 would hide a voice that never took up its settings, since it would advance
        // at the same rate.
        ASSERT_NE(want.pitch, 1.0f);  // each case moves the clip at its own rate
        SilentBackend backend;
        backend.setMasterGain(0.5f);
        // Long enough that no voice reaches its end or wraps in the two advances: at pitch 1.3,
        // for example, each moves the clip by 0.25 x 1.3 = 0.325 s.
        const AudioClipPtr clip = toneClip(440, 4.0);
        // Settings sent while playing, while stopped before the start, and read in between.
        const VoiceId playing = backend.createVoice();
        const VoiceId startedAfter = backend.createVoice();
        const VoiceId readFirst = backend.createVoice();
        for (VoiceId v : {playing, startedAfter, readFirst}) backend.setClip(v, clip);
        backend.play(playing, false);
        for (VoiceId v : {playing, startedAfter, readFirst}) backend.set(v, c.params, c.listener);
        ASSERT_NE(backend.state(readFirst), nullptr);
        // This read makes the backend work out the mix of a voice that has not started yet;
        // starting it afterwards must neither lose nor change the result.
        expectSameMix(backend.state(readFirst)->mix, want);
        backend.play(startedAfter, false);
        backend.play(readFirst, false);
        backend.advance(0.25f);
        for (VoiceId v : {playing, startedAfter, readFirst}) {
            SCOPED_TRACE(v);
            const VoiceState* s = backend.state(v);
            ASSERT_NE(s, nullptr);
            expectSameMix(s->mix, want);
            // The master gain is applied on top of the mix and is not part of it: the 2D case
            // keeps a mix gain of 0.7 and is heard at 0.35.
            EXPECT_EQ(s->effectiveGain, want.gain * 0.5f);
            EXPECT_TRUE(s->playing);
            EXPECT_FLOAT_EQ(s->time, static_cast<float>(0.25 * static_cast<double>(want.pitch)));
        }
        // New settings take over a playing voice's rate from the next advance.
        VoiceParams still = c.params;
        // With both the source and the listener at rest there is no Doppler shift, so the expected
        // rate is the plain pitch of 1.3.
        still.velocity = glm::vec3(0.0f);
        ListenerState quiet = c.listener;
        quiet.velocity = glm::vec3(0.0f);
        backend.set(playing, still, quiet);
        const float before = backend.time(playing);
        backend.advance(0.25f);
        // The difference is measured because new settings must change only the rate and leave the
        // position reached so far: another 0.325 s is added to it.
        EXPECT_NEAR(backend.time(playing) - before, 0.25f * std::max(still.pitch, 0.0f), 1e-5f);
    }
}

}  // namespace
}  // namespace ts::testing
