/*
 * Builds a throwaway engine for command-line tools, spawns one car in it, and either drives that
 * car with fixed pedals or prints its gear tables. Both subcommands follow the same path: a CLI
 * callback makes the engine, spawnCar puts the car in it, and the results go to the output stream
 * while problems go to the error stream. A drive first collects everything into a DriveResult; the
 * summary and the CSV are then written from that result alone, without touching the car again.
 * Failures reach the shell through the exitCode reference.
 */
#include "app/vehicle_commands.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "app/game_setup.h"
#include "app/script_driver.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "vehicle/car_controller.h"
#include "vehicle/fixed_pedal_driver.h"

namespace ts::app {

namespace {

// Null covers two failures, a template that cannot be made and an object without the controller.
// Each has its own message, already written to `err`, so callers only test the pointer.
VehicleController* spawnCar(EngineContext& engine, const std::string& car, const glm::vec3& at,
                            const glm::quat& rotation, std::ostream& err) {
    SceneObject* made = engine.instantiate(car, at, rotation);
    if (!made) {
        err << "trapspeed: cannot make car \"" << car << "\"\n";
        return nullptr;
    }
    auto* controller = made->getComponent<VehicleController>();
    if (!controller) err << "trapspeed: \"" << car << "\" has no VTX_CarControllerV3\n";
    return controller;
}

}  // namespace

// Types are registered before the scene list is loaded and before any car can be made from a
// template. Without a seed option the seed is 1, so repeated runs start from the same one.
std::unique_ptr<EngineContext> makeToolEngine(const AppOptions& options, bool openAL) {
    EngineContext::Config config;
    config.assetsRoot = resolveAssetsDir(options);
    config.seed = options.seed.value_or(1);
    auto engine = std::make_unique<EngineContext>(std::move(config));
    registerAllTypes(*engine);
    loadSceneList(*engine);
    engine->addSystem<PhysicsSystem>(*engine);
    addAudioSystem(*engine, openAL).setMixUnread(true);
    return engine;
}

// On false, `result` is left as the caller passed it, since it is reset only once the car exists.
// A drive cut short, by a destroyed car or by leaving the track, still returns true with the
// samples taken so far.
bool runDrive(EngineContext& engine, const DriveArgs& args, DriveResult& result,
              std::ostream& err) {
    if (!engine.loadSceneNow(args.scene)) {
        err << "trapspeed: cannot load scene \"" << args.scene << "\"\n";
        return false;
    }
    // Fallback pose: 0.6 m above the origin with no rotation (glm's quaternion takes w first). A
    // scene without the tag only causes a message, and the drive goes on from here.
    glm::vec3 at(0.0f, 0.6f, 0.0f);
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    if (SceneObject* spawn = engine.findWithTag("SpawnPoint")) {
        at = spawn->position();
        rotation = spawn->rotation();
    } else {
        err << "trapspeed: scene \"" << args.scene
            << "\" has no object tagged \"SpawnPoint\"; spawning at the origin\n";
    }
    VehicleController* car = spawnCar(engine, args.car, at, rotation, err);
    if (!car) return false;
    // The raw pointer may dangle once a frame has destroyed the car, so the loop fetches it again
    // from this Ref after every frame.
    Ref<VehicleController> carRef(car);
    // The pedals are set before the first engine frame, so they already apply in the first step
    // and stay constant for the whole drive.
    auto& driver = car->object().addComponent<FixedPedalDriver>();
    driver.gas = args.gas;
    driver.brake = args.brake;
    driver.steer = args.steer;

    // One frame per physics step, so every step is sampled.
    const float dt = engine.time().fixedDeltaTime;
    // Rounds up so the drive is never shorter than asked: with a step of 0.25 s, 1.1 s gives
    // ceil(4.4) = 5 steps.
    const int steps = static_cast<int>(std::ceil(args.seconds / dt));
    result = DriveResult{};
    result.maxspeed = car->maxspeed;
    result.samples.reserve(static_cast<std::size_t>(steps));
    glm::vec3 last = car->object().position();
    bool wasChanging = false;
    int lastGear = car->currentGear;
    float lastOnGround = 0.0f;
    // Found once: the drive counts the wheels on the ground every step.
    std::vector<Ref<PhysicsWheel>> wheels;
    for (PhysicsWheel* w : car->object().getComponentsInChildren<PhysicsWheel>())
        wheels.emplace_back(w);
    const auto wallStart = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) {
        if (args.audio) {
            // OpenAL mixes on its own clock: a frame must not run ahead of the time it stands for.
            std::this_thread::sleep_until(
                wallStart + std::chrono::duration<double>(static_cast<double>(i) * dt));
        }
        engine.frame(dt);
        car = carRef.get();
        if (!car) {
            err << "trapspeed: the car was destroyed after " << (i + 1) * dt << " s\n";
            break;
        }
        const glm::vec3 pos = car->object().position();
        const glm::vec2 moved(pos.x - last.x, pos.z - last.z);
        // Height is left out, so falling adds nothing: a step of 3 m in x and 4 m in z adds 5 m,
        // whatever y does.
        result.distance += std::sqrt(moved.x * moved.x + moved.y * moved.y);
        last = pos;

        DriveSample s;
        // The sample is taken after the frame, so the first one is stamped dt, not 0. Multiplying
        // by the step number avoids the rounding error that repeated adding would build up.
        s.t = static_cast<float>(i + 1) * dt;
        s.speed = car->speed;
        s.rpm = car->engineRPM;
        s.gear = car->currentGear;
        s.direction = car->direction;
        s.clutch = car->clutchInput;
        s.gas = car->_gasInput();
        s.distance = result.distance;
        s.x = pos.x;
        s.y = pos.y;
        s.z = pos.z;
        for (const Ref<PhysicsWheel>& w : wheels)
            if (w) s.wheelsOnGround += w->isGrounded() ? 1 : 0;
        result.samples.push_back(s);

        // Records only the step on which a change begins; a change lasting several steps counts
        // once. lastGear is frozen while changing, so `from` is still the old gear even if
        // currentGear has already moved: going from 1 to 2 records 1.
        if (car->changingGear && !wasChanging)
            result.gearChanges.push_back(GearChange{s.t, lastGear, s.speed});
        wasChanging = car->changingGear;
        if (!car->changingGear) lastGear = car->currentGear;
        // The negative start value marks "not reached yet", so only the first crossing is kept,
        // even if the car slows down and passes 100 again.
        if (result.timeTo100 < 0.0f && s.speed >= 100.0f) result.timeTo100 = s.t;
        result.topSpeed = std::max(result.topSpeed, s.speed);
        if (s.wheelsOnGround > 0) lastOnGround = s.t;
        // With the last contact at 12.40 s, the loop stops at the first step past 13.40 s and
        // reports 12.40. The steps in the air are already in the samples, the distance and the top
        // speed. A car that never lands counts from 0.
        if (s.t - lastOnGround > kLeftTrackAfter) {
            result.leftTrackAt = lastOnGround;
            break;
        }
    }
    return true;
}

void printDriveSummary(const DriveResult& r, std::ostream& out) {
    out << std::fixed << std::setprecision(2);
    const float t = r.samples.empty() ? 0.0f : r.samples.back().t;
    out << "drive: " << t << " s, " << r.samples.size() << " physics steps\n";
    if (r.timeTo100 >= 0.0f)
        out << "0-100 km/h: " << r.timeTo100 << " s\n";
    else
        out << "0-100 km/h: not reached\n";
    out << "top speed: " << r.topSpeed << " km/h (maxspeed " << r.maxspeed << ")\n";
    // Precision stays set on a stream, so it goes to 0 for the rpm and back to 2 for the lines
    // that follow.
    if (!r.samples.empty()) {
        const DriveSample& e = r.samples.back();
        out << "final: " << e.speed << " km/h, " << std::setprecision(0) << e.rpm << " rpm, gear "
            << e.gear << ", direction " << e.direction << std::setprecision(2) << "\n";
    }
    out << "gear changes: " << r.gearChanges.size() << "\n";
    for (const GearChange& g : r.gearChanges)
        out << "  t " << g.t << " s: from gear " << g.from << " at " << g.speed << " km/h\n";
    out << "distance: " << r.distance << " m\n";
    if (r.leftTrackAt >= 0.0f)
        out << "left the track: at " << r.leftTrackAt << " s no wheel touched the ground for "
            << kLeftTrackAfter << " s; the drive stopped there\n";
}

// The values must stay in the order of the header row. Each row sets its precisions again because
// the previous row ended with a different one.
bool writeDriveCsv(const DriveResult& r, const std::string& path, std::ostream& err) {
    std::ofstream f(path);
    if (!f) {
        err << "trapspeed: cannot write \"" << path << "\"\n";
        return false;
    }
    f << "t,speed,rpm,gear,direction,clutch,gas,x,y,z,wheels_on_ground\n";
    f << std::fixed;
    for (const DriveSample& s : r.samples)
        f << std::setprecision(2) << s.t << ',' << std::setprecision(3) << s.speed << ','
          << std::setprecision(1) << s.rpm << ',' << s.gear << ',' << s.direction << ','
          << std::setprecision(4) << s.clutch << ',' << s.gas << ',' << std::setprecision(2) << s.x
          << ',' << s.y << ',' << s.z << ',' << s.wheelsOnGround << '\n';
    return static_cast<bool>(f);
}

// No scene is loaded and no frame is run, so the numbers are those the controller holds right
// after it is made.
bool printCarInfo(EngineContext& engine, const std::string& carPath, std::ostream& out,
                  std::ostream& err) {
    VehicleController* car =
        spawnCar(engine, carPath, glm::vec3(0.0f, 0.6f, 0.0f), glm::quat(1, 0, 0, 0), err);
    if (!car) return false;
    out << std::fixed << std::setprecision(2);
    out << carPath << ": maxspeed " << car->maxspeed << " km/h, " << car->totalGears
        << " gears, shifting threshold " << car->gearShiftingThreshold << ", engine torque "
        << car->engineTorque << " N·m, rpm " << car->minEngineRPM << " … " << car->maxEngineRPM
        << "\n";
    out << "gear  max km/h  target km/h  up-shift at  down-shift below\n";
    for (std::size_t i = 0; i < car->maxSpeedForGear.size(); ++i) {
        out << std::setw(4) << i << std::setw(10) << car->maxSpeedForGear[i];
        // Both shift columns derive from target speeds. If gear 1 has a target of 50, row 1 shows
        // an up-shift at 45.00 and row 2 a down-shift below 35.00. Gears without a target get a
        // dash, and so does the down-shift of gear 0, which has no gear beneath it.
        if (i < car->targetSpeedForGear.size())
            out << std::setw(13) << car->targetSpeedForGear[i] << std::setw(13)
                << 0.9f * car->targetSpeedForGear[i];
        else
            out << std::setw(13) << "-" << std::setw(13) << "-";
        // Leaving gear i downwards needs speed below 0.7 × the up-shift speed of gear i - 1.
        if (i > 0 && i - 1 < car->targetSpeedForGear.size())
            out << std::setw(18) << 0.7f * car->targetSpeedForGear[i - 1];
        else
            out << std::setw(18) << "-";
        out << "\n";
    }
    out << "torque curves (km/h -> multiplier):\n";
    for (std::size_t i = 0; i < car->engineTorqueCurve.size(); ++i) {
        out << "  gear " << i << ":";
        for (const CurveKey& k : car->engineTorqueCurve[i].keys())
            out << " (" << k.time << ", " << std::setprecision(3) << k.value << std::setprecision(2)
                << ")";
        out << "\n";
    }
    return true;
}

// The callbacks run during parsing, after this function has returned. The argument structs are
// therefore shared pointers captured by value, while `options` and `exitCode` are held by
// reference and must outlive the parse.
void addVehicleCommands(CLI::App& app, const AppOptions& options, int& exitCode) {
    auto args = std::make_shared<DriveArgs>();
    auto* drive = app.add_subcommand(
        "drive", "Spawn a car on a track, drive it with fixed inputs and print its run");
    drive->add_option("--car", args->car, "Car template (resource path)")->capture_default_str();
    drive->add_option("--scene", args->scene, "Scene to drive in")->capture_default_str();
    drive->add_option("--gas", args->gas, "Throttle 0 … 1")->check(CLI::Range(0.0f, 1.0f));
    drive->add_option("--brake", args->brake, "Brake 0 … 1")->check(CLI::Range(0.0f, 1.0f));
    drive->add_option("--steer", args->steer, "Steering -1 … 1")->check(CLI::Range(-1.0f, 1.0f));
    drive->add_option("--seconds", args->seconds, "Game seconds to drive")
        ->check(CLI::Range(0.02f, 3600.0f))
        ->capture_default_str();
    drive->add_option("--csv", args->csv, "Write a per-step trace (t, speed, rpm, gear, ...)");
    drive->add_flag("--audio", args->audio,
                    "Play the car's sounds through OpenAL Soft in real time (ALSOFT_CONF may "
                    "select the wave writer to record them)");
    drive->callback([args, &options, &exitCode] {
        auto engine = makeToolEngine(options, args->audio);
        DriveResult result;
        if (!runDrive(*engine, *args, result, std::cerr)) {
            exitCode = kAssetError;
            return;
        }
        printDriveSummary(result, std::cout);
        // A failed CSV sets 1, and the resource check below does not overwrite it. Resource errors
        // alone still make the command fail, even though the summary has been printed.
        if (!args->csv.empty() && !writeDriveCsv(result, args->csv, std::cerr)) exitCode = 1;
        if (engine->resources().errorCount() > 0 && exitCode == 0) exitCode = kAssetError;
    });

    auto car = std::make_shared<std::string>("Cars/TestCar");
    auto* info = app.add_subcommand("car-info", "Print a car's gear tables and torque curves");
    info->add_option("--car", *car, "Car template (resource path)")->capture_default_str();
    info->callback([car, &options, &exitCode] {
        auto engine = makeToolEngine(options);
        engine->log().setEchoInfo(false);
        if (!printCarInfo(*engine, *car, std::cout, std::cerr)) exitCode = kAssetError;
    });
}

}  // namespace ts::app
