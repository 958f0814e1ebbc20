#pragma once
// Diagnostic behaviours for engine test scenes: they record what the engine called and
// when, so a scripted run can show the frame order in its dump.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/widgets.h"

namespace ts::app {

class EngineProbe : public Component {
  public:
    // Authored
    int recordFrames = 2;           // frames (after creation) whose calls are recorded
    Ref<TextWidget> countdownText;  // StartCountdown writes "3", "2", "1", "GO" here
    Ref<SceneObject> target;        // DestroyTarget destroys it
    std::string nextScene;          // LoadNext loads it
    // Recorded
    std::vector<std::string> events;  // "<frame>:<what>"
    int frames = 0;                   // per-frame calls so far
    int physicsSteps = 0;             // per-physics-step calls so far
    float horizontal = 0.0f;          // the "Horizontal" axis as the last frame read it
    bool pointerHeld = false;         // the primary pointer as the last frame read it
    bool upHeld = false;              // the "up" key as the last frame read it

    void onCreate() override;
    void onEnable() override { record("enable"); }
    void onDisable() override { record("disable"); }
    void onFirstFrame() override { record("first"); }
    void onFrame() override;
    void onPhysicsStep() override;

    void StartCountdown();
    void DestroyTarget();
    void LoadNext();
    void KeepAcrossLoads();
    void Hide() { object().setShown(false); }

    static void describe(TypeBuilder<EngineProbe>& t);

  private:
    void record(const std::string& what);
    Sequence countdown();
    Sequence endOfCreationFrame();
    std::int64_t createdFrame_ = 0;
    std::int64_t lastPhysicsFrame_ = -1;
};

void registerProbeTypes(TypeRegistry& types);

}  // namespace ts::app
