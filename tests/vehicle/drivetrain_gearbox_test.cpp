// Gearbox: gear-change sequences, manual shifts, automatic up- and down-shifts, pedal-driven
// reverse and the reversing sound.
#include <string>
#include <vector>

#include "drivetrain_fixture.h"
#include "platform/audio/audio_player.h"

namespace ts::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::Pointwise;

// (currentGear, direction).
struct Gear {
    // Gears count from 0, so a six-gear car tops out at 5. Direction is 1 for forward, -1 for
    // reverse and 0 for neutral, and reverse keeps gear 0.
    int gear, direction;
    bool operator==(const Gear&) const = default;
};

// GoogleTest prints operands of a failed EXPECT_EQ through this operator, so a failure shows "(2,
// 1)" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Gear& g) {
    return os << "(" << g.gear << ", " << g.direction << ")";
}

// Drives GearBox by hand and reads back gear and direction. A shift is a sequence: starting it
// raises changingGear, and only engine frames carry it to its landing, where gear and direction
// change. Tests therefore start a change, check changingGear, then call finishGearChange before
// comparing gears. The fixture's automatic gearbox and keyboard settings apply unless a test
// changes them.
class GearboxTest : public DrivetrainTest {
  protected:
    // The shift speeds GearBox compares against are built here from the car's gear count and top
    // speed, so a test that changes those has to call it again.
    GearboxTest() { car_->SetTorqueCurves(); }

    // One gearbox step at `kmh` rolling forward with the front-left wheel turning forward, then
    // one frame so running changes advance.
    void driveAt(float kmh, float frontLeftRPM = 300.0f) {
        // The speed field is in km/h while GearBox takes its forward velocity in m/s, hence the
        // 3.6. Both have to be supplied, as GearBox does not derive one from the other.
        car_->speed = kmh;
        car_->GearBox(kmh / 3.6f, frontLeftRPM);
        frames(1);
    }
    Gear gear() const { return {car_->currentGear, car_->direction}; }
};

// ---------------------------------------------------------------- gear change sequence

TEST_F(GearboxTest, ChangeHoldsForTheShiftDelayThenLands) {
    // The sequence runs up to its first wait inside start, so the flag is already up before any
    // frame. The target gear is held back until the delay has passed.
    car_->start(car_->ChangeGear(3));
    EXPECT_TRUE(car_->changingGear) << "set before the starting call returns";
    EXPECT_EQ(car_->currentGear, 0);
    frames(17);  // 0.34 s
    EXPECT_TRUE(car_->changingGear);
    EXPECT_EQ(car_->currentGear, 0);
    frames(1);  // 0.36 s
    EXPECT_FALSE(car_->changingGear);
    EXPECT_EQ(gear(), (Gear{3, 1}));
}

// The requested number is an absolute target, with -1 meaning reverse. Landing turns -1 into gear
// 0 with direction -1, and a held neutral key overrides the direction with 0 while the gear still
// changes.
TEST_F(GearboxTest, LandingGears) {
    struct Case {
        const char* name;
        int start;  // direction before
        int requested;
        bool neutral;
        Gear landed;
    };
    const Case cases[] = {
        {"forward", 1, 2, false, {2, 1}},
        {"reverse", 1, -1, false, {0, -1}},
        {"out of reverse", -1, 0, false, {0, 1}},
        {"forward with neutral held", 1, 4, true, {4, 0}},
        {"reverse with neutral held", 1, -1, true, {0, 0}},
    };
    for (const Case& c : cases) {
        // Only direction and neutral are reset per case. The gear left by the previous case stays,
        // which does not matter because the landing follows the request.
        car_->direction = c.start;
        car_->NGear = c.neutral;
        car_->start(car_->ChangeGear(c.requested));
        finishGearChange();
        EXPECT_EQ(gear(), c.landed) << c.name;
    }
}

TEST_F(GearboxTest, TelemetryLogsOneLinePerChange) {
    car_->start(car_->ChangeGear(2));
    finishGearChange();
    EXPECT_EQ(engine_->log().countContaining("Shifted to:"), 0u) << "telemetry off";

    settings_->useTelemetry = true;
    // Two changes overlap here, and each one logs its own line in the order started. The line
    // carries the requested number, so reverse reads -1 although it lands in gear 0.
    car_->start(car_->ChangeGear(1));
    car_->start(car_->ChangeGear(-1));
    finishGearChange();
    std::vector<std::string> lines;
    for (const LogLine& l : engine_->log().captured())
        if (l.text.rfind("Shifted to:", 0) == 0) lines.push_back(l.text);
    EXPECT_THAT(lines, ElementsAre("Shifted to: 1", "Shifted to: -1"));
}

TEST_F(GearboxTest, ShiftSoundIsMadeOnlyWhenTheSettingsHaveClips) {
    // With no clips in the settings, no audio object is created and gearShiftingSound stays empty,
    // but the sequence itself runs as usual.
    car_->start(car_->ChangeGear(1));
    EXPECT_EQ(car_->object().find("All Audio Sources/Gear Shifting AudioSource"), nullptr);
    EXPECT_FALSE(car_->gearShiftingSound);
    finishGearChange();
    EXPECT_EQ(gear(), (Gear{1, 1})) << "a silent change still lands";

    auto clip = std::make_shared<AudioClip>();
    clip->samples.assign(22050, 0);  // 1 s
    settings_->gearShiftingClips = {clip};
    settings_->maxGearShiftingSoundVolume = 0.3f;
    car_->start(car_->ChangeGear(2));
    // The sound object is made during the starting call, so it can be looked up before any frame
    // has run.
    SceneObject* sound = car_->object().find("All Audio Sources/Gear Shifting AudioSource");
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(car_->gearShiftingSound);
    EXPECT_EQ(&car_->gearShiftingSound->object(), sound);
    EXPECT_EQ(car_->gearShiftingSound->clip, clip);
    EXPECT_FLOAT_EQ(car_->gearShiftingSound->volume, 0.3f);
    EXPECT_FLOAT_EQ(car_->gearShiftingSound->maxDistance, 0.5f);
    EXPECT_FALSE(car_->gearShiftingSound->loop);
    // 60 frames are 1.2 s, longer than the 1 s clip, so the object must be gone by then.
    frames(60);  // the one-shot goes after its clip's length
    EXPECT_EQ(car_->object().find("All Audio Sources/Gear Shifting AudioSource"), nullptr);
}

// ---------------------------------------------------------------- manual shifts

TEST_F(GearboxTest, ShiftUpIsIgnoredDuringAChangeAndAtTheTopGear) {
    car_->GearShiftUp();
    car_->GearShiftUp();  // during the change: nothing
    finishGearChange();
    EXPECT_EQ(gear(), (Gear{1, 1}));

    // Gear 5 is the last of six. Checking that no sequence is running shows that the request is
    // dropped outright, not started and then abandoned.
    car_->currentGear = 5;
    car_->GearShiftUp();
    EXPECT_FALSE(car_->changingGear);
    EXPECT_EQ(engine_->sequences().running(), 0u);
}

// From reverse, an up-shift asks for gear 0, not for the current gear plus one, so the first press
// only turns the car forward.
TEST_F(GearboxTest, ShiftUpOutOfReverseGoesToFirst) {
    car_->direction = -1;
    car_->GearShiftUp();
    finishGearChange();
    EXPECT_EQ(gear(), (Gear{0, 1}));
}

TEST_F(GearboxTest, ShiftDownFromFirstIsReverseAndMayOverlapAnotherChange) {
    car_->GearShiftDown();
    finishGearChange();
    EXPECT_EQ(gear(), (Gear{0, -1}));

    // Each down-shift takes its target from currentGear at the moment of the call. That stays 3
    // until a landing, so both calls compute 3 - 1 = 2 and the car ends in 2, not 1.
    car_->currentGear = 3;
    car_->direction = 1;
    car_->GearShiftDown();
    car_->GearShiftDown();  // does not wait: both aim at gear 2 from gear 3
    EXPECT_EQ(engine_->sequences().running(), 2u);
    finishGearChange();
    EXPECT_EQ(gear(), (Gear{2, 1}));
}

// ---------------------------------------------------------------- automatic shifting

TEST_F(GearboxTest, UpShiftSpeeds) {
    // Defaults (220 km/h, six gears, threshold 0.85): 0.9 × the up-shift speed of each gear.
    const float upAt[] = {28.05f, 56.1f, 84.15f, 112.2f, 140.25f};
    // One gear spans 220 × 0.85 / 6 = 31.17 km/h, and 0.9 of that is 28.05. In gear 0 the car
    // therefore stays put at 28.04 and shifts at 28.06; gear 4 waits for five spans, 140.25.
    for (int g = 0; g < 5; ++g) {
        car_->currentGear = g;
        driveAt(upAt[g] - 0.01f);
        EXPECT_FALSE(car_->changingGear) << "gear " << g << " just below";
        driveAt(upAt[g] + 0.01f);
        EXPECT_TRUE(car_->changingGear) << "gear " << g << " just above";
        finishGearChange();
        EXPECT_EQ(gear(), (Gear{g + 1, 1}));
    }
    // The top gear has nowhere to go.
    driveAt(250.0f);
    EXPECT_FALSE(car_->changingGear);
}

TEST_F(GearboxTest, DownShiftSpeeds) {
    // 0.7 × the up-shift speed of the gear below.
    const float downBelow[] = {21.8167f, 43.6333f, 65.45f, 87.2667f, 109.0833f};
    // Gear 1 drops out at 0.7 × 31.17 = 21.82 km/h, well under the 28.05 that brought it in. This
    // gap keeps the gearbox from hunting between two gears at a steady speed.
    for (int g = 1; g <= 5; ++g) {
        car_->currentGear = g;
        driveAt(downBelow[g - 1] + 0.02f);
        EXPECT_FALSE(car_->changingGear) << "gear " << g << " just above";
        driveAt(downBelow[g - 1] - 0.02f);
        EXPECT_TRUE(car_->changingGear) << "gear " << g << " just below";
        finishGearChange();
        EXPECT_EQ(gear(), (Gear{g - 1, 1}));
    }
}

TEST_F(GearboxTest, AcceleratingThenSlowingDownShiftsAtTheTableSpeeds) {
    // Speed ramps 0.1 km/h per step up to 160 km/h and back; a change starts when changingGear
    // rises.
    std::vector<float> ups, downs;
    std::vector<int> gearsUp;
    auto step = [&](float kmh, std::vector<float>& starts) {
        // The flag is sampled before the step so that only its rising edge is recorded; a change
        // spans many steps and would otherwise be listed repeatedly.
        const bool before = car_->changingGear;
        driveAt(kmh);
        // driveAt ran one frame after the step; a change that started in it is still running.
        if (!before && car_->changingGear) starts.push_back(kmh);
    };
    // A change lasts about 18 frames, or 1.8 km/h of this ramp, far less than the 28 km/h between
    // shift points, so each change lands before the next is due.
    for (int i = 0; i <= 1600; ++i) step(i * 0.1f, ups);
    finishGearChange();
    EXPECT_EQ(car_->currentGear, 5);
    for (int i = 1600; i >= 0; --i) step(i * 0.1f, downs);
    finishGearChange();
    EXPECT_EQ(car_->currentGear, 0);

    // The ramp moves in 0.1 km/h steps, so a shift is seen up to one step past its threshold:
    // 28.05 is first exceeded at 28.1. The tolerance is that step plus a little rounding.
    EXPECT_THAT(ups, Pointwise(FloatNear(0.11f),
                               std::vector<float>{28.05f, 56.1f, 84.15f, 112.2f, 140.25f}));
    EXPECT_THAT(downs, Pointwise(FloatNear(0.11f),
                                 std::vector<float>{109.08f, 87.27f, 65.45f, 43.63f, 21.82f}));
}

TEST_F(GearboxTest, UpShiftNeedsTheFrontLeftWheelTurningForward) {
    // Even on a rear-wheel-drive car: a locked or airborne front-left wheel never shifts up.
    for (float rpm : {0.0f, -50.0f}) {
        // 100 km/h is far above the 28.05 km/h shift point of gear 0, so the wheel's rpm alone
        // decides. Zero counts as not turning forward, while 1 rpm is enough.
        driveAt(100.0f, rpm);
        EXPECT_FALSE(car_->changingGear) << rpm;
    }
    driveAt(100.0f, 1.0f);
    EXPECT_TRUE(car_->changingGear);
}

TEST_F(GearboxTest, ManualGearboxNeverShiftsByItself) {
    settings_->useAutomaticGear = false;
    driveAt(100.0f);
    EXPECT_FALSE(car_->changingGear);
    // Gear 4 at 5 km/h is far below its 87.27 km/h down-shift point, so the automatic gearbox
    // would shift here.
    car_->currentGear = 4;
    driveAt(5.0f);
    EXPECT_FALSE(car_->changingGear);
}

TEST_F(GearboxTest, SemiAutomaticDoesNotShiftUpInReverse) {
    settings_->useAutomaticGear = true;
    car_->semiAutomaticGear = true;
    // 40 km/h is above the first up-shift point in both halves, which leaves direction as the only
    // difference between them.
    car_->direction = -1;
    driveAt(40.0f);
    EXPECT_FALSE(car_->changingGear);
    car_->direction = 1;
    driveAt(40.0f);
    EXPECT_TRUE(car_->changingGear);
}

TEST_F(GearboxTest, NoDownShiftInReverse) {
    car_->currentGear = 2;
    car_->direction = -1;
    // With the brake released, the pedal logic could start a change to forward, and changingGear
    // would no longer tell whether a down-shift had happened.
    car_->brakeInput = 1.0f;  // keep reverse engaged
    driveAt(5.0f, -100.0f);
    EXPECT_FALSE(car_->changingGear);
}

// ---------------------------------------------------------------- pedal-driven reverse

TEST_F(GearboxTest, BrakeAtRestEngagesReverseAndReleasingItDrivesForward) {
    car_->canGoReverseNow = true;
    // The brake has to be pressed beyond 0.9 to engage reverse: 0.95 does it, while exactly 0.9
    // does not.
    car_->brakeInput = 0.95f;
    driveAt(0.0f, 0.0f);
    EXPECT_TRUE(car_->changingGear);
    finishGearChange();
    EXPECT_EQ(gear(), (Gear{0, -1}));

    // Held: stays in reverse, even backing up fast.
    car_->speed = 20.0f;
    car_->GearBox(-20.0f / 3.6f, -400.0f);
    EXPECT_FALSE(car_->changingGear);

    // In reverse the brake pedal acts as the accelerator, so letting it go is what asks for
    // forward. The request is -1 to 0, which lands in gear 0 with direction 1.
    car_->brakeInput = 0.05f;
    car_->speed = 2.0f;
    car_->GearBox(-0.5f, -10.0f);
    EXPECT_TRUE(car_->changingGear);
    finishGearChange();
    EXPECT_EQ(gear(), (Gear{0, 1}));
}

TEST_F(GearboxTest, WhenThePedalsDoNotEngageReverse) {
    struct Case {
        const char* name;
        bool external, automatic, semi, canReverse;
        float brake, forward;  // raw brake, forward velocity m/s
    };
    // Each row breaks exactly one condition of the setup that does engage reverse: keyboard
    // driver, automatic but not semi-automatic gearbox, reverse allowed, brake above 0.9 and no
    // forward roll. A new condition in GearBox needs a row of its own.
    const Case cases[] = {
        {"external controller", true, true, false, true, 1.0f, 0.0f},
        {"manual gearbox", false, false, false, true, 1.0f, 0.0f},
        {"semi-automatic", false, true, true, true, 1.0f, 0.0f},
        {"reverse not allowed", false, true, false, false, 1.0f, 0.0f},
        {"brake not hard enough", false, true, false, true, 0.9f, 0.0f},
        {"still rolling forward", false, true, false, true, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        car_->externalController = c.external;
        settings_->useAutomaticGear = c.automatic;
        car_->semiAutomaticGear = c.semi;
        car_->canGoReverseNow = c.canReverse;
        car_->brakeInput = c.brake;
        car_->speed = 0.0f;
        car_->GearBox(c.forward, 0.0f);
        EXPECT_FALSE(car_->changingGear) << c.name;
        EXPECT_EQ(car_->direction, 1) << c.name;
    }
}

TEST_F(GearboxTest, ExternalControllerStaysInReverseButStillShiftsAutomatically) {
    car_->externalController = true;
    car_->direction = -1;
    car_->brakeInput = 0.0f;
    car_->speed = 0.0f;
    car_->GearBox(0.0f, 0.0f);
    EXPECT_FALSE(car_->changingGear) << "the pedals never leave reverse for the AI driver";

    // The external driver only loses the pedal-driven reverse; 30 km/h is past 28.05, so the
    // speed-driven up-shift still fires.
    car_->direction = 1;
    driveAt(30.0f);
    EXPECT_TRUE(car_->changingGear);
}

// ---------------------------------------------------------------- reversing sound

TEST_F(GearboxTest, ReversingSoundFollowsTheReverseSpeed) {
    AudioPlayer& player =
        engine_->createObject("Reversing", &car_->object()).addComponent<AudioPlayer>();
    car_->reversingSound = player;
    car_->direction = -1;
    car_->brakeInput = 1.0f;
    // Volume and pitch are the speed divided by the first up-shift speed: 15.58 / 31.17 = 0.5. At
    // 80 km/h the ratio is about 2.6, and the volume is capped at 1.
    car_->speed = 220.0f * 0.85f / 12.0f;  // half the first up-shift speed
    car_->GearBox(-3.0f, -100.0f);
    EXPECT_NEAR(player.volume, 0.5f, 1e-4f);
    EXPECT_NEAR(player.pitch, 0.5f, 1e-4f);
    car_->speed = 80.0f;
    car_->GearBox(-20.0f, -100.0f);
    EXPECT_FLOAT_EQ(player.volume, 1.0f);

    // Outside reverse, GearBox writes zeros on each call, so the sound falls silent without being
    // stopped.
    car_->direction = 1;
    car_->brakeInput = 0.0f;
    car_->GearBox(0.0f, 0.0f);
    EXPECT_EQ(player.volume, 0.0f);
    EXPECT_EQ(player.pitch, 0.0f);
}

// ---------------------------------------------------------------- one gear

TEST_F(GearboxTest, OneGearCar) {
    car_->totalGears = 1;
    // Rebuilds the shift speeds, since the constructor made them for six gears.
    car_->SetTorqueCurves();
    AudioPlayer& player =
        engine_->createObject("Reversing", &car_->object()).addComponent<AudioPlayer>();
    car_->reversingSound = player;

    driveAt(200.0f);
    EXPECT_FALSE(car_->changingGear) << "nowhere to shift up to";
    car_->GearShiftUp();
    EXPECT_FALSE(car_->changingGear);

    car_->GearShiftDown();
    finishGearChange();
    EXPECT_EQ(gear(), (Gear{0, -1}));
    // Its reversing sound is full at maxspeed × threshold (187 km/h).
    car_->brakeInput = 1.0f;
    // With a single gear the span is the whole 220 × 0.85 = 187 km/h, so 93.5 gives half volume.
    car_->speed = 93.5f;
    car_->GearBox(-26.0f, -100.0f);
    EXPECT_NEAR(player.volume, 0.5f, 1e-4f);
}

}  // namespace
}  // namespace ts::testing
