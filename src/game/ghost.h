#pragma once
// Ghost: the best run of the level, driven again beside the player as a see-through copy of
// the car.
//
// The best run of each level (highest finish speed) is kept in the data folder as
// "ghosts/<level>.ghost": the world pose of every drawn part of the car (body, wheels) at
// every physics step from the start of the run, its finish speed and the car's number. During
// a run the ghost is a drawing only: copies of the car's meshes, with no collider, body or
// controller, placed from the file step by step, so it cannot touch the player's car, the
// store or anything a run decides. At the finish a text beside the player's speed on the
// finish panel gives the ghost's.
//
// It knows the car only through the platform and the field tables: the object tagged
// `carTag`, the flag `startField` of its `startType` component (the run starts in the physics
// step after it turns true: the play button) and the field `finishField` of its
// `controllerType` component (the run ends when it changes). Both runs are timed from their
// play button, so a player who waits before the first touch sees the ghost leave first. The
// switch ("settings.txt" in the data folder, "ghost on|off") hides it; the best run is kept
// either way. A run without a data folder (headless tools and tests) has no ghost.
//
// A ghost file the game cannot use (damaged, of another level or physics step, not a file) is
// moved aside as "<name>.bad-<UTC time>" with one warning, as the store does with a damaged
// database: a later, slower finish must not replace a best run the player may still want.
// When it cannot be moved, the run keeps no best run of that level.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

class DataFolder;

struct GhostPose {
    glm::vec3 position{0.0f};                    // world, m
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // world
};

// How a part looked: the procedural mesh its renderer was authored with, its paint and scale,
// so the ghost wears the car that drove the run even when the player has picked another.
struct GhostLook {
    std::string kind;  // "box", "cylinder" or "carBody"; empty: borrow the player's car's mesh
    glm::vec3 size{1.0f};
    float radius = 0.5f;
    float width = 0.3f;
    std::int32_t segments = 0;
    std::string style;       // a styled car body's style; empty: a plain body (or no body)
    glm::vec4 arches{0.0f};  // its wheel arches (MeshRenderer::arches)
    glm::vec4 color{1.0f};
    glm::vec3 scale{1.0f};  // the part's world scale
};

// One run's pose track.
struct GhostTrack {
    std::string level;               // the scene it was driven on
    std::int32_t car = 0;            // the car's number (Car1 … Car10), 0 when unknown
    float finishSpeed = 0.0f;        // km/h
    float step = 0.02f;              // s between samples: the physics step
    std::vector<std::string> parts;  // drawn objects' paths below the car ("." the car)
    std::vector<GhostLook> looks;    // one per part
    std::vector<GhostPose> poses;    // sample-major: poses[sample * parts.size() + part]

    std::size_t samples() const { return parts.empty() ? 0 : poses.size() / parts.size(); }

    // Ten minutes of 50 Hz steps: a run that never finishes stops growing its track here.
    static constexpr std::size_t kMaxSamples = 50 * 60 * 10;
    static constexpr std::size_t kMaxParts = 64;
};

// The file's text; floats are written so they read back exactly.
std::string writeGhostTrack(const GhostTrack& track);
// False with `error` naming the line ("line 7: ...") for a file that is not a ghost track.
bool readGhostTrack(std::string_view text, GhostTrack& track, std::string& error);

class Ghost : public Component {
  public:
    // --- settings (authored) ---
    std::string carTag = "Player";
    std::string startType = "HoldSpeed";                 // holds the run's start flag
    std::string startField = "canpress";                 // true from the play button on
    std::string controllerType = "VTX_CarControllerV3";  // holds the finish speed
    std::string finishField = "caughtspeed";             // km/h, changes when the run ends
    float alpha = 0.35f;                                 // 0 … 1, of the ghost's meshes
    float nearFade = 4.0f;      // m from the camera where the ghost is gone (clear from 3 × that)
    Ref<SceneObject> GhostOn;   // the switch's turn-on button (shown while it is off)
    Ref<SceneObject> GhostOff;  // the switch's turn-off button (shown while it is on)
    Ref<SceneObject> FinishPanel;        // where the ghost's finish speed is shown
    glm::vec2 speedAt{330.0f, -195.0f};  // its centre, reference pixels from the screen centre

    // --- state ---
    bool showGhost = true;  // the switch
    bool started = false;   // the player's run is under way
    bool finished = false;  // it crossed the line; the track is complete
    std::int32_t step = 0;  // physics steps since the start
    bool haveBest = false;  // a best run was read for this level
    float bestSpeed = 0.0f;
    glm::vec3 ghostAt{0.0f};  // where the ghost's first part is drawn, world m
    glm::vec3 carAt{0.0f};    // where the car's first part was at the same step, world m
    float fade = 1.0f;        // 0 … 1: how far the ghost is drawn (gone in the way of the view)
    // The first sample of this run's track past the finish line (its track holds kReplayTail
    // samples from there on, in memory, for the photo finish).
    std::int32_t finishSample = 0;
    // Set while the photo finish shows its own copies: the ghost car is not drawn.
    bool replayHold = false;
    static constexpr std::size_t kReplayTail = 10;  // 0.2 s at the 50 Hz step

    // This run's track as recorded so far; the best run's (empty without one).
    const GhostTrack& runTrack() const { return run_; }
    const GhostTrack& bestTrack() const { return best_; }
    // A drawn-only copy of the car that drove `track` (an object "name" with a part per drawn
    // part), as the ghost car is made; `index` gets each child's part in the track.
    SceneObject* buildDrawnCopy(const GhostTrack& track, const std::string& name, float opacity,
                                std::vector<std::size_t>& index);
    // Places the copy at a sample of its track, between two samples by a share (slow motion).
    static void poseCopy(SceneObject& root, const GhostTrack& track,
                         const std::vector<std::size_t>& index, double sample);

    // The switch's two positions, for its buttons.
    void ShowGhost();
    void HideGhost();

    static std::string fileFor(std::string_view level) {
        return "ghosts/" + std::string(level) + ".ghost";
    }

    void onFirstFrame() override;
    void onFrame() override;
    void onPhysicsStep() override;
    static void describe(TypeBuilder<Ghost>& t);

  private:
    struct Part {
        Ref<SceneObject> source;  // the car's object
    };
    void findCar();
    void buildCopy();
    void placeCopy();
    float clearOfView();
    // The value of `field` of the car's component of type `type`, as JSON; null when absent.
    nlohmann::json readField(const std::string& type, const std::string& field) const;
    bool readFinish(float& value) const;
    void runFinished(float speed);
    void showSwitch();
    void saveSwitch();
    void readSwitch();
    void readBest(DataFolder& folder);

    Ref<SceneObject> car_;
    std::vector<Part> parts_;  // in the order of run_.parts
    GhostTrack run_;           // this run's track
    GhostTrack best_;
    std::uint32_t startBits_ = 0;  // the finish field's value before the finish, as bits
    bool haveStart_ = false;
    bool active_ = false;      // a data folder exists: the ghost runs at all
    bool keepNoBest_ = false;  // an unusable file is in the way: write no best run over it
    Ref<SceneObject> ghostCar_;
    std::vector<std::size_t> bestIndex_;  // for each child of the ghost car, its part in best_
};

}  // namespace ts
