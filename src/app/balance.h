#pragma once
// `trapspeed balance`: every car × level × upgrade state played headless the way a player who
// holds the screen for the whole run plays it, and a fresh player's way up the level ladder.
//
// Every run has its own engine, with an in-memory progress store set up through the game's own
// shop buttons, silent audio and the local ad service; runs share no mutable state, so they
// spread over threads. Everything the player does goes through the script driver's commands
// (click, pointer, frames), so a run can be replayed as a script (docs/balance.md).
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/app_options.h"

namespace ts {
class VTX_CarControllerV3;
}

namespace ts::app::balance {

constexpr int kCars = 10;

// What a run counts as out of bounds for the car: the road is 12 m wide and a car about 1.9 m.
struct Bounds {
    float weaveMetres = 1.5f;   // centre of the car off the course's centre line: weaving
    float roadMetres = 5.0f;    // a wheel off the 12 m road
    float rollDegrees = 12.0f;  // body roll; a flip goes far beyond
};

struct Settings {
    AppOptions app;                // assets folder; the seed (1 unless given)
    double maxRunSeconds = 120.0;  // game seconds from Play before a run counts as not finished
    int maxSimRuns = 150;  // runs a fresh player gets to climb the ladder (0: no simulation)
    Bounds bounds;
};

struct RunSpec {
    int car = 1;
    int level = 1;
    int engine = 0;  // upgrade levels bought before the run
    int boost = 0;
    int earnings = 0;
    // The car's tuning, as its progress keys hold it before the run (camber degrees, travel
    // metres); unset: the car's own values.
    std::optional<float> frontCamber{}, rearCamber{}, frontTravel{}, rearTravel{};
};

// What one run shows: speeds km/h, times s (game time), lengths m, angles degrees.
struct RunResult {
    RunSpec plan;
    bool finished = false;      // the finish panel came up within maxRunSeconds
    float finishKmh = 0.0f;     // the speed the game caught at the finish line
    double runSeconds = 0.0;    // from the Play press to the finish
    float thresholdKmh = 0.0f;  // the level's fast-pass line (strictly above passes)
    bool pass = false;          // the game offered the next level
    std::int32_t cash = 0;      // what Collect credited
    float maxLateral = 0.0f;    // largest distance of the car from the course's centre line
    float maxRoll = 0.0f;       // largest body roll
    // From the first touch (the car's release) to 100 km/h; NaN when the car never got there.
    double zeroTo100Seconds = std::numeric_limits<double>::quiet_NaN();
    std::string error;  // set when the run could not be played (asset, setup fault)
};

// The flags a run earns against the bounds: "DNF", "WEAVE", "OFFROAD", "ROLL" (space separated).
std::string flags(const RunResult& r, const Bounds& b);

// Plays one run from a fresh store; never throws.
RunResult playRun(const Settings& settings, const RunSpec& plan);

enum class Policy { Cheapest, EngineFirst, BoostFirst };
const char* toString(Policy p);
std::optional<Policy> parsePolicy(const std::string& text);

// The shop track the policy buys next in the car's scene (0 engine, 1 boost, 2 earnings), -1
// when it buys nothing: a track is for sale when it is affordable, its button pressable, and its
// free offer (which only shows a video) not open. Cheapest takes the lowest price; the others
// take their own track when it is for sale and otherwise the lowest price.
int pickUpgrade(const VTX_CarControllerV3& car, Policy policy);

struct SimRun {
    int run = 0;                              // 1, 2, …
    int level = 0;                            // the level the run was played on
    int car = 1;                              // the car driven
    int engine = 0, boost = 0, earnings = 0;  // upgrade levels when it started
    float finishKmh = 0.0f;
    double runSeconds = 0.0;
    bool pass = false;
    std::int32_t cashAfter = 0;  // cash once the run's reward was credited
    float maxLateral = 0.0f;
    float maxRoll = 0.0f;
};

// A fresh player: fresh store, car 1, holds the whole run, spends the cash after every run on
// the upgrades the policy picks until none is affordable, takes the next level whenever it is
// offered. With videos the player, on the first level and on every level reached, reads the
// showroom's cards (each measured on that level with the player's upgrades) and drives the car
// whose card shows the fastest finish, unlocking it with a video; takes every free upgrade offer
// and collects ×4 every time, then picks the next level in the level selector after a fast
// pass.
struct SimResult {
    Policy policy = Policy::Cheapest;
    bool videos = false;
    std::vector<SimRun> runs;
    std::vector<int> runsToPass;  // per level of the ladder, its first fast pass's run; 0: never
    bool ladderDone = false;      // the last level that opens another was fast-passed
    std::vector<std::string> script;  // what the player did, as a script
    std::string error;
};

SimResult simulateFreshPlayer(const Settings& settings, Policy policy, bool videos);

// Runs `count` tasks on `jobs` threads; `progress` is called on the calling thread about ten
// times a second with the tasks done so far, and once at the end.
void runParallel(int count, int jobs, const std::function<void(int)>& task,
                 const std::function<void(int)>& progress);

}  // namespace ts::app::balance
