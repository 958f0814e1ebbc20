// The spawn and destroy announcements, the scene registry that listens to them, the camera rig
// hand-over on destroy, and the audio player factory.
#include <vector>

#include "spine_fixture.h"
#include "vehicle/audio_factory.h"
#include "vehicle/camera_rig.h"
#include "vehicle/scene_manager.h"
#include "vehicle/vehicle_events.h"

namespace ts::spine_test {
namespace {

// Takes the car over on its first frame, as the AI driver does.
struct TakeOver : Component {
    // The flag is still false when the car is enabled and turns true only inside the first frame.
    // An announcement that tested it at the moment of enabling would miss this car.
    void onFirstFrame() override {
        object().getComponent<VehicleController>()->externalController = true;
    }
};

// Notes, every frame, how many announcements it has heard so far.
struct FrameWatch : Component {
    // Borrowed from the fixture, which sets it before the first frame runs; onFrame dereferences
    // it unconditionally.
    const std::vector<std::int64_t>* heard = nullptr;
    std::size_t heardDuringFrames = 0;
    void onFrame() override { heardDuringFrames = heard->size(); }
};

// Records each spawn announcement twice, as the car and as the frame number it came in, with both
// vectors growing in step. The watch component samples the length of the frame vector during
// onFrame, which lets a test tell an announcement made during the per-frame routines from one made
// after them.
class SpawnAnnouncement : public SpineTest {
  protected:
    SpawnAnnouncement() {
        vehicleEvents(*engine_).OnVTXPlayerSpawned.subscribe([this](VehicleController& car) {
            spawnedCars.push_back(&car);
            spawnedFrames.push_back(engine_->time().frame);
        });
        watch = &engine_->createObject("Watch").addComponent<FrameWatch>();
        watch->heard = &spawnedFrames;
    }
    std::vector<VehicleController*> spawnedCars;
    std::vector<std::int64_t> spawnedFrames;
    FrameWatch* watch = nullptr;
};

TEST_F(SpawnAnnouncement, AnExternallyControlledCarAnnouncesItselfAtTheEndOfItsEnablingFrame) {
    // Made hidden so that the takeover component can be added before the car is first enabled.
    VehicleController& car = makeCar({}, /*shown=*/false);
    car.object().addComponent<TakeOver>();
    frames(2);
    EXPECT_TRUE(spawnedCars.empty()) << "a car that was never enabled said nothing";

    car.object().setShown(true);  // enabled between frames: its enabling frame is the next one
    frames(1);
    ASSERT_EQ(spawnedCars.size(), 1u);
    EXPECT_EQ(spawnedCars[0], &car);
    EXPECT_EQ(spawnedFrames[0], engine_->time().frame);
    // Every per-frame routine of that frame ran before the announcement.
    EXPECT_EQ(watch->heardDuringFrames, 0u);
    frames(5);
    EXPECT_EQ(spawnedCars.size(), 1u) << "once per enabling";

    // Each enabling announces again.
    car.setEnabled(false);
    // Off and on again between two frames counts as a new enabling. The external flag is still set
    // from the first frame, so the count goes from 1 to 2.
    car.setEnabled(true);
    frames(2);
    EXPECT_EQ(spawnedCars.size(), 2u);
}

TEST_F(SpawnAnnouncement, ACarWithoutAnExternalControllerNeverAnnouncesItself) {
    // No takeover component here, so the external flag stays false through both enablings.
    VehicleController& car = makeCar();
    frames(3);
    car.setEnabled(false);
    car.setEnabled(true);
    frames(3);
    EXPECT_TRUE(spawnedCars.empty());
    // Taking the car over later does not announce it either: only an enabling does.
    car.externalController = true;
    frames(3);
    EXPECT_TRUE(spawnedCars.empty());
}

TEST_F(SpineTest, EventsAreSharedPerEngineAndUnsubscribeCleanly) {
    VehicleEvents& events = vehicleEvents(*engine_);
    EXPECT_EQ(&events, &vehicleEvents(*engine_));
    int a = 0, b = 0;
    const auto ida = events.OnVTXPlayerDestroyed.subscribe([&](VehicleController&) { ++a; });
    // The id of this second listener is dropped, so it stays subscribed to the end. After the
    // first car both counts are 1; once the first listener is removed, the second car moves only
    // b, to 2.
    events.OnVTXPlayerDestroyed.subscribe([&](VehicleController&) { ++b; });
    VehicleController& first = makeCar();
    engine_->destroy(first.object());
    frames(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(events.OnVTXPlayerDestroyed.unsubscribe(ida));
    VehicleController& second = makeCar();
    engine_->destroy(second.object());
    frames(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // Another engine has its own, empty lists.
    EngineContext::Config config;
    EngineContext other(config);
    EXPECT_FALSE(vehicleEvents(other).OnVTXPlayerDestroyed.hasListeners());
}

TEST_F(SpineTest, SceneManagerListsSpawnedCarsOnceAndDropsDestroyedOnes) {
    // The manager has to exist before the car announces itself, since it learns of cars from the
    // event.
    auto& manager = engine_->createObject("Manager").addComponent<VTX_SceneManager>();
    VehicleController& car = makeCar({}, false);
    car.object().addComponent<TakeOver>();
    car.object().setShown(true);
    frames(1);
    // Enabling the car again raises a second announcement for the same car, which must not add a
    // second entry.
    car.setEnabled(false);
    car.setEnabled(true);
    frames(1);
    ASSERT_EQ(manager.allVehicles.size(), 1u);
    EXPECT_EQ(manager.allVehicles[0], &car);
    // Nothing in the test calls SetActivePlayerVehicle: the spawn alone made this car the active
    // one.
    EXPECT_EQ(manager.activePlayerVehicle, &car);
    engine_->destroy(car.object());
    frames(1);
    EXPECT_TRUE(manager.allVehicles.empty());
    EXPECT_FALSE(manager.activePlayerVehicle);
}

TEST_F(SpineTest, DestroyingACarUnderControlDetachesItsCameraRig) {
    for (bool control : {true, false}) {
        VehicleController& car = makeCar();
        SceneObject& rigObject = engine_->createObject("Rig", &car.object());
        rigObject.addComponent<VTX_CameraRig>();
        // A Ref tests false once its object is gone, so the rig's fate can be read after the frame
        // without touching the plain reference, which dangles when the rig dies with the car.
        Ref<SceneObject> rig(rigObject);
        car.canControl = control;
        engine_->destroy(car.object());
        frames(1);
        // Left attached, the rig goes with the car.
        EXPECT_EQ(static_cast<bool>(rig), control) << control;
        if (rig) {
            EXPECT_EQ(rig->parent(), nullptr);
        }
    }
}

// A free-standing rig keeps the manager it found, but follows that manager's changes and moves
// on to the next active manager once its own is hidden or destroyed.
TEST_F(SpineTest, AFreeCameraRigFollowsTheActiveManagersPlayerVehicle) {
    VehicleController& a = makeCar();
    VehicleController& b = makeCar();
    auto& rig = engine_->createObject("Rig").addComponent<VTX_CameraRig>();
    EXPECT_EQ(rig.target(), nullptr);
    auto& first = engine_->createObject("First").addComponent<VTX_SceneManager>();
    auto& second = engine_->createObject("Second").addComponent<VTX_SceneManager>();
    first.SetActivePlayerVehicle(&a);
    second.SetActivePlayerVehicle(&b);
    // Both managers are active with different cars, so the answer shows which one the rig holds:
    // the first.
    EXPECT_EQ(rig.target(), &a);
    first.SetActivePlayerVehicle(&b);
    EXPECT_EQ(rig.target(), &b);
    // Back to a, so that the two managers differ again and the hand-over below shows as a change
    // from a to b.
    first.SetActivePlayerVehicle(&a);
    first.object().setShown(false);
    EXPECT_EQ(rig.target(), &b) << "a hidden manager hands over to the next one";
    // The rig is on the second manager by now. The first must be visible again before the second
    // is destroyed, or there would be no active manager to move on to.
    first.object().setShown(true);
    engine_->destroy(second.object());
    frames(1);
    EXPECT_EQ(rig.target(), &a) << "a destroyed manager too";
    engine_->destroy(first.object());
    frames(1);
    EXPECT_EQ(rig.target(), nullptr);
}

TEST_F(SpineTest, AudioFactorySharesOneContainerAndSetsThePlayerUp) {
    SceneObject& owner = engine_->createObject("Owner");
    // Away from the origin, so that the position check below fails if the player is not placed at
    // its owner.
    owner.setPosition(glm::vec3(3.0f, 1.0f, -2.0f));
    AudioClipPtr clip = loadClip(engine_->resources(), "Audio/wind");
    ASSERT_TRUE(clip);
    // The numbers are minimum distance, maximum distance and volume; the flags are loop, play on
    // enable and remove after the clip. Distances of 0 and 0 give a flat sound with blend 0, while
    // 1 and 10 give a spatial one with blend 1.
    AudioPlayer& flat = VTX_CreateAudioSource::NewAudioSource(owner, "Flat", 0.0f, 0.0f, 0.3f, clip,
                                                              true, false, false);
    AudioPlayer& spatial = VTX_CreateAudioSource::NewAudioSource(owner, "Spatial", 1.0f, 10.0f,
                                                                 0.7f, clip, false, true, false);
    SceneObject* container = owner.find("All Audio Sources");
    ASSERT_NE(container, nullptr);
    // The first call creates the container and the second finds it again, so it holds both
    // players.
    EXPECT_EQ(container->childCount(), 2u);
    EXPECT_EQ(flat.object().parent(), container);
    EXPECT_EQ(spatial.object().parent(), container);
    EXPECT_EQ(spatial.object().position(), owner.position());

    EXPECT_FLOAT_EQ(flat.spatialBlend, 0.0f);
    EXPECT_FLOAT_EQ(spatial.spatialBlend, 1.0f);
    EXPECT_FLOAT_EQ(flat.dopplerLevel, 0.5f);
    EXPECT_FLOAT_EQ(flat.volume, 0.3f);
    EXPECT_TRUE(flat.loop);
    EXPECT_FALSE(flat.playOnEnable);
    EXPECT_TRUE(spatial.playOnEnable);
    EXPECT_FLOAT_EQ(spatial.minDistance, 1.0f);
    EXPECT_FLOAT_EQ(spatial.maxDistance, 10.0f);
    // Whether a player started by itself is checked after a frame has run.
    frames(1);
    EXPECT_TRUE(spatial.isPlaying());
    EXPECT_FALSE(flat.isPlaying());
}

TEST_F(SpineTest, AudioFactoryOneShotsGoAfterTheirClip) {
    SceneObject& owner = engine_->createObject("Owner");
    AudioClipPtr clip = loadClip(engine_->resources(), "Audio/gear_shift_1");
    ASSERT_TRUE(clip);
    // The last flag asks for removal after playing. Both players are held through Ref because
    // their objects are expected to disappear during the test.
    Ref<SceneObject> silent(
        VTX_CreateAudioSource::NewAudioSource(owner, "NoClip", 1, 2, 1, nullptr, false, true, true)
            .object());
    Ref<SceneObject> shot(
        VTX_CreateAudioSource::NewAudioSource(owner, "Shot", 1, 2, 1, clip, false, true, true)
            .object());
    frames(1);
    EXPECT_FALSE(silent) << "no clip: removed at once";
    EXPECT_TRUE(shot);
    // The cast rounds down and can lose part of a frame. With a 0.02 s step, a 1.01 s clip gives
    // 50 frames, and the 2 extra bring it to 52, or 1.04 s, which is past the end of the clip.
    frames(static_cast<int>(clip->length() / kDt) + 2);
    EXPECT_FALSE(shot);
}

TEST_F(SpineTest, AudioFactoryFilters) {
    SceneObject& owner = engine_->createObject("Owner");
    // This player has no clip either, but it is not a one-shot, so it stays and can take filters.
    AudioPlayer& p =
        VTX_CreateAudioSource::NewAudioSource(owner, "P", 1, 2, 1, nullptr, true, false, false);
    VTX_CreateAudioSource::NewLowPassFilter(p, 3000.0f);
    VTX_CreateAudioSource::NewHighPassFilter(&p, 10000.0f, 10);
    VTX_CreateAudioSource::NewHighPassFilter(nullptr, 500.0f, 1);  // nothing, no crash
    ASSERT_NE(p.object().getComponent<LowPassFilter>(), nullptr);
    EXPECT_FLOAT_EQ(p.object().getComponent<LowPassFilter>()->cutoffFrequency, 3000.0f);
    ASSERT_NE(p.object().getComponent<HighPassFilter>(), nullptr);
    EXPECT_FLOAT_EQ(p.object().getComponent<HighPassFilter>()->cutoffFrequency, 10000.0f);
    EXPECT_FLOAT_EQ(p.object().getComponent<HighPassFilter>()->highpassResonanceQ, 10.0f);
}

// The shipped settings asset loads completely, once, and is shared by every car.
TEST_F(SpineTest, SettingsAssetLoadsOnceWithItsBindingsAndClips) {
    VTX_SettingsStore& store = vtxSettingsStore(*engine_);
    auto first = store.get(*engine_);
    // The same pointer twice shows that the store hands out one shared object instead of parsing
    // again.
    EXPECT_EQ(first.get(), store.get(*engine_).get());
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 0u);
    EXPECT_TRUE(first->overrideFixedTimeStep);
    EXPECT_FLOAT_EQ(first->fixedTimeStep, 0.02f);
    EXPECT_EQ(first->verticalInput, "Vertical");
    EXPECT_EQ(first->horizontalInput, "Horizontal");
    EXPECT_EQ(keyName(first->handbrakeKB), "space");
    EXPECT_EQ(keyName(first->startEngineKB), "i");
    EXPECT_EQ(first->gearShiftingClips.size(), 2u);
    EXPECT_EQ(first->crashClips.size(), 3u);
    for (const AudioClipPtr& c : first->crashClips) EXPECT_TRUE(c);
    EXPECT_TRUE(first->windClip);
    EXPECT_GT(first->maxWindSoundVolume, 0.0f);
    EXPECT_LE(first->maxCrashSoundVolume, 1.0f);
}

TEST_F(SpineTest, SettingsParserKeepsDefaultsAndNamesBadKeys) {
    std::vector<std::string> errors;
    // Two entries are bad, a word where a number belongs and a clip that does not load. The other
    // two are valid and must still be applied, so one bad key does not stop the parse.
    VTX_Settings s = parseVTXSettings(json{{"fixedTimeStep", "fast"},
                                           {"behaviorType", "Drift"},
                                           {"windClip", "Audio/none"},
                                           {"handbrakeKB", 120}},
                                      *engine_, errors);
    // Compared with a default-constructed object, so the test still holds if the default step
    // changes.
    EXPECT_FLOAT_EQ(s.fixedTimeStep, VTX_Settings{}.fixedTimeStep);
    EXPECT_EQ(s.behaviorType, BehaviorType::Drift);
    EXPECT_EQ(s.handbrakeKB, 120);
    EXPECT_FALSE(s.windClip);
    // Exactly one message per bad key, each naming its key, with the time step reported before the
    // clip.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("fixedTimeStep"), std::string::npos);
    EXPECT_NE(errors[1].find("windClip"), std::string::npos);
}

}  // namespace
}  // namespace ts::spine_test
