// What a whole Level1 run sounds like from where the player hears it: the loudness the mix gives
// (each player's heard gain times its clip's own loudness, summed as the clips are unrelated
// noises and tones) from standing at idle to the finish line. The window plays the same mix
// through OpenAL; this is its number without a sound device.
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "game_fixture.h"
#include "platform/audio/audio_player.h"

namespace ts::game_testing {
namespace {

class RunSound : public GameTest {
  protected:
    // The loudness (RMS, full scale 1) of the player's car heard this frame (the music apart).
    double heard() {
        AudioSystem& audio = *engine_->system<AudioSystem>();
        double sum = 0.0;
        for (AudioPlayer* p : car()->object().getComponentsInChildren<AudioPlayer>()) {
            const auto mix = audio.mixState(*p);
            if (!mix || !mix->playing || !p->clip) continue;
            const double level = mix->effectiveGain * clipRms(*p->clip);
            sum += level * level;
        }
        return std::sqrt(sum);
    }

  private:
    double clipRms(const AudioClip& clip) {
        auto [it, fresh] = rms_.try_emplace(&clip, 0.0);
        if (fresh) {
            double s = 0.0;
            for (std::int16_t v : clip.pcm()) s += (v / 32768.0) * (v / 32768.0);
            it->second = clip.pcm().empty() ? 0.0 : std::sqrt(s / clip.pcm().size());
        }
        return it->second;
    }
    std::unordered_map<const AudioClip*, double> rms_;
};

// Three faults made a run quietest at top speed: the listener was lost for the whole run (the
// finish view's camera, made after the player camera and hidden at once, took the ears with it
// and left them at the world origin, so the car faded as it drove away), the nitro's hiss played
// from the moment the car was made until the first pickup ended it, and the idle loop was the
// loudest clip of the engine. Now the ears follow the car, the hiss waits for a pickup, and the
// high layer, which comes in with the revs, carries the run.
TEST_F(RunSound, ARunIsHeardLouderThanStandingAllTheWayToTheFinishLine) {
    load("Level1");
    frames(50);
    double idle = 0.0;
    for (int i = 0; i < 50; ++i) {
        frames(1);
        idle += heard() / 50.0;
    }
    car()->Play();
    engine_->input().setPointer(true);
    // Mean loudness by band of 50 km/h, up to the line.
    std::map<int, std::pair<double, int>> bands;
    std::vector<double> last;  // the last second before the line
    for (int i = 0; i < 50 * 60 && car()->caughtspeed == 0.0f; ++i) {
        frames(1);
        const double h = heard();
        auto& [sum, n] = bands[static_cast<int>(car()->speed / 50.0f)];
        sum += h;
        ++n;
        last.push_back(h);
        if (last.size() > 50) last.erase(last.begin());
    }
    ASSERT_GT(car()->caughtspeed, 150.0f) << "the run did not reach the line";
    double top = 0.0, loudest = 0.0;
    for (double h : last) top += h / static_cast<double>(last.size());
    std::string table = "idle " + std::to_string(idle);
    for (const auto& [band, v] : bands) {
        table += ", " + std::to_string(band * 50) + "+ km/h " + std::to_string(v.first / v.second);
        loudest = std::max(loudest, v.first / v.second);
    }
    table += ", last second " + std::to_string(top);
    SCOPED_TRACE(table);
    // Louder than standing by a margin an ear tells apart (3 dB), once moving and at the line,
    const double margin = std::sqrt(2.0);
    EXPECT_GT(top, idle * margin);
    for (const auto& [band, v] : bands) {
        if (band >= 1) {
            EXPECT_GT(v.first / v.second, idle * margin) << band * 50 << " km/h";
        }
    }
    // and at the line within 2 dB of the loudest of the run (the gears' saw-tooth, a pickup).
    EXPECT_GT(top, loudest * 0.79);
}

}  // namespace
}  // namespace ts::game_testing
