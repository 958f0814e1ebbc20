#pragma once
// `trapspeed drive` and `trapspeed car-info`: a car author's tools for checking a car template.
//
//   drive     spawns the car at the scene's "SpawnPoint", feeds fixed inputs every physics step
//             the way the AI driver does, and prints the launch, the gear changes, the top speed
//             and the distance (optionally a per-step CSV trace);
//   car-info  prints the car's per-gear maximum speeds, up-shift speeds and torque-curve keys.
#include <iosfwd>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/app_options.h"

namespace ts {
class EngineContext;
}

namespace ts::app {

void addVehicleCommands(CLI::App& app, const AppOptions& options, int& exitCode);

struct DriveArgs {
    std::string car = "Cars/TestCar";  // template resource path
    std::string scene = "TestTrack";
    float gas = 1.0f;    // 0 … 1
    float brake = 0.0f;  // 0 … 1
    float steer = 0.0f;  // -1 … 1
    float seconds = 30.0f;
    std::string csv;  // per-step trace file; empty: none
    // Play the car's sounds through OpenAL Soft (even without a window), one frame per physics
    // step paced to the wall clock, so the device hears them at their real speed.
    bool audio = false;
};

// One physics step of a drive, as the trace records it.
struct DriveSample {
    float t = 0.0f;      // s since the car was spawned
    float speed = 0.0f;  // km/h
    float rpm = 0.0f;
    int gear = 0;
    int direction = 1;
    float clutch = 0.0f;
    float gas = 0.0f;                    // effective throttle
    float distance = 0.0f;               // m travelled (horizontal)
    float x = 0.0f, y = 0.0f, z = 0.0f;  // the car's world position, m
    int wheelsOnGround = 0;
};

// A drive ends early when no wheel of the car has touched the ground for this long (game
// seconds): the car has left the track, and what follows is a fall, not a drive.
inline constexpr float kLeftTrackAfter = 1.0f;

struct GearChange {
    float t = 0.0f;
    int from = 0;
    float speed = 0.0f;  // km/h when the change began
};

struct DriveResult {
    std::vector<DriveSample> samples;
    std::vector<GearChange> gearChanges;
    float timeTo100 = -1.0f;  // s; negative when 100 km/h was never reached
    float topSpeed = 0.0f;    // km/h
    float maxspeed = 0.0f;    // the car's limit, km/h
    float distance = 0.0f;    // m
    // When the car left the track (s since the spawn, the last step a wheel touched the ground);
    // negative when it stayed on.
    float leftTrackAt = -1.0f;
};

// Runs a drive on an engine set up with the game's types and systems. False (with a message on
// `err`) when the scene or car cannot be made.
bool runDrive(EngineContext& engine, const DriveArgs& args, DriveResult& result, std::ostream& err);
void printDriveSummary(const DriveResult& result, std::ostream& out);
bool writeDriveCsv(const DriveResult& result, const std::string& path, std::ostream& err);

// Prints the car's gear tables and curves; false when the car cannot be made.
bool printCarInfo(EngineContext& engine, const std::string& car, std::ostream& out,
                  std::ostream& err);

// An engine over the options' assets with every game type registered and the physics and
// (silent) audio systems installed; the progress store stays in memory, so tools never touch
// the player's progress.
// With `openAL` the audio system plays through OpenAL Soft when a device opens.
std::unique_ptr<EngineContext> makeToolEngine(const AppOptions& options, bool openAL = false);

}  // namespace ts::app
