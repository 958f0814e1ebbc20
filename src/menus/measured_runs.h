#pragma once
// Measured runs: what a car does on a level, found out by playing the run.
//
// The garage's cards and the tuning panel show only figures the game measured by playing the
// run itself, headless, the way the balance report plays it: the level loaded fresh with the
// player's upgrades bought in its shop (and the car's tuning, when asked), Play pressed, the
// screen held from the next frame to the finish line. A card's top speed could say anything; a
// measured finish speed is one the car reaches.
//
// A `RunMeasurer` engine system answers the questions; the app provides it. The windowed game
// plays them on a thread of its own, off the frame, and keeps the answers in the data folder, so
// a card asks once per car, level and upgrade state; scripts, replays and tools play them at
// once, so what they see never depends on timing. A run without one (a behaviour's own test)
// measures nothing, and the cards say so.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/engine.h"

namespace ts {

// The car's four tuning values the run starts with (the progress keys of LoadStats); unset: the
// car's own.
struct RunTuning {
    std::optional<float> frontCamber;  // degrees
    std::optional<float> rearCamber;   // degrees
    std::optional<float> frontTravel;  // metres of suspension travel
    std::optional<float> rearTravel;   // metres
    bool operator==(const RunTuning&) const = default;
};

struct RunQuestion {
    std::int32_t car = 1;                              // the car's number (Car1 …)
    std::string level;                                 // the level's scene
    std::int32_t engine = 0, boost = 0, earnings = 0;  // upgrade levels bought before the run
    RunTuning tuning;
    bool operator==(const RunQuestion&) const = default;
    // One line naming every part of the question, the same for equal questions.
    std::string key() const;
};

struct RunAnswer {
    bool finished = false;   // the finish line was crossed within the run's limit
    float finishKmh = 0.0f;  // the speed the game caught at the finish line
    // Seconds from the first touch (the car's release) to 100 km/h; NaN when never reached.
    float zeroTo100Seconds = std::numeric_limits<float>::quiet_NaN();
    float runSeconds = 0.0f;  // from Play to the finish
    std::string error;        // set when the run could not be played
};

class RunMeasurer : public EngineSystem {
  public:
    // The answer when it is known; otherwise nullopt, and the question is measured (at once or
    // off the frame, see above; asking again while it is measured queues nothing more).
    virtual std::optional<RunAnswer> answer(const RunQuestion& question) = 0;
    // Questions asked and not answered yet.
    virtual int waiting() const = 0;
    // A question likely to be asked soon (the next page's card): measured ahead when the runs are
    // measured off the frame, nothing otherwise.
    virtual void prefetch(const RunQuestion& /*question*/) {}
};

inline RunMeasurer* runMeasurer(EngineContext& engine) {
    return engine.system<RunMeasurer>();
}

}  // namespace ts
