// With the game's shipped vehicle settings a skidding wheel is heard: the handbrake pulled at
// about 60 km/h on Level1 raises a skid player's volume while the rear wheels slide.
#include <algorithm>

#include "game_fixture.h"
#include "platform/audio/audio_player.h"
#include "vehicle/wheel_collider.h"

namespace ts::game_testing {
namespace {

class SkidSoundTest : public GameTest {};

TEST_F(SkidSoundTest, AHandbrakeSlideAtSixtyIsAudibleWithTheShippedSettings) {
    load();
    VTX_CarControllerV3& c = *car();
    auto* driver = c.object().getComponent<VTX_AICarController>();
    driver->maximumSpeed = 66.0f;  // the released screen holds the car at about 60 km/h
    buttonOf("PlayBut").click();
    engine_->input().setPointer(true);
    frames(1);
    engine_->input().setPointer(false);
    seconds(15.0f);
    ASSERT_GT(c.speed, 50.0f);
    float loudest = 0.0f, slip = 0.0f;
    for (int i = 0; i < 100; ++i) {
        c.handbrakeInput = 1.0f;
        frames(1);
        if (VTX_WheelCollider* rl = c.RearLeftWheelCollider.get())
            slip = std::max(slip, rl->totalSlip);
        for (AudioPlayer* p : c.object().getComponentsInChildren<AudioPlayer>(true))
            if (p->object().name() == "Skid Sound AudioSource" && p->isPlaying())
                loudest = std::max(loudest, p->volume);
    }
    EXPECT_GT(slip, 0.5f) << "the rear wheels slide";
    EXPECT_GT(loudest, 0.3f);
}

}  // namespace
}  // namespace ts::game_testing
