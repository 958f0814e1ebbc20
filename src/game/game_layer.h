#pragma once
// Helpers shared by the game layer's routines (run_economy.cpp, run_finish.cpp, upgrades.cpp):
// tag lookups that name a missing tag in the log, and null-safe widget calls, so a level scene
// that lacks one of its objects still runs.
#include <optional>
#include <string>
#include <string_view>

#include "game/car_controller.h"
#include "platform/engine.h"
#include "platform/ref.h"
#include "platform/scene_object.h"
#include "platform/widgets.h"

namespace ts::game_layer {

// The shown object with `tag`, or none with an error line naming the tag.
inline Ref<SceneObject> lookup(EngineContext& engine, std::string_view tag) {
    SceneObject* o = engine.findWithTag(tag);
    if (!o) {
        std::string line = "VTX_CarControllerV3: no shown object tagged \"";
        line += tag;
        line += '"';
        engine.log().error(line);
    }
    return Ref<SceneObject>(o);
}

inline void setShown(const Ref<SceneObject>& o, bool shown) {
    if (SceneObject* p = o.get()) p->setShown(shown);
}

template <class T>
T* part(const Ref<SceneObject>& o) {
    SceneObject* p = o.get();
    return p ? p->getComponent<T>() : nullptr;
}

inline Button* button(const Ref<SceneObject>& o) {
    return part<Button>(o);
}

// Replaces the object's text (no allocation for the short texts of the game).
inline void setText(const Ref<SceneObject>& o, std::string_view text) {
    if (TextWidget* t = part<TextWidget>(o)) t->text.assign(text.data(), text.size());
}

// One of the three upgrade tracks (engine, boost, earnings): they differ only in these values.
struct UpgradeTrack {
    using Car = VTX_CarControllerV3;
    // The car's members and the progress store's keys.
    std::int32_t Car::*level;  // upgrades obtained so far
    const char* levelKey;
    std::int32_t Car::*price;  // cash, the next upgrade's price
    const char* priceKey;
    float Car::*effect;  // what the upgrade raises
    const char* effectKey;
    std::int32_t Car::*first;  // 1 once the upgrade was obtained at least once
    const char* firstKey;
    // The economy: the price until the first upgrade, and what each upgrade adds.
    std::int32_t firstPrice;  // cash
    std::int32_t priceStep;   // cash
    float effectStep;         // in the effect's unit
    // The effect until the first upgrade, set at creation; none keeps what the car has then.
    std::optional<float> baseEffect;
    // The scene objects (members, found by tag at creation).
    Ref<SceneObject> Car::*button;
    Ref<SceneObject> Car::*levelText;
    Ref<SceneObject> Car::*priceText;
    Ref<SceneObject> Car::*badge;  // shown while the free offer is open
    const char* buttonTag;
    const char* levelTag;
    const char* priceTag;
    const char* badgeTag;
    // The operations: bought, deducted, offered free, granted by the video's answer.
    void (Car::*paid)();
    void (Car::*deduct)();
    void (Car::*freeAction)();
    void (Car::*grant)(AdShowResult);
    const char* placement;  // the free offer's video
    const char* clip;       // the button's clip animation
    // What one more level gives, for the shop's buttons: printf of the effect step ("+%g N·m").
    const char* gives;
};

enum Track : int { EngineTrack = 0, BoostTrack = 1, EarningsTrack = 2 };
extern const UpgradeTrack kTracks[3];

// The level and price texts ("LEVEL 3", "700$").
void showLevel(VTX_CarControllerV3& car, const UpgradeTrack& track);
void showPrice(VTX_CarControllerV3& car, const UpgradeTrack& track);
// Creation: the track's price, first flag and effect from the progress store, and its price text.
void readTrack(VTX_CarControllerV3& car, const UpgradeTrack& track);
// What the track's next level gives ("+10 N·m"), from its effect step.
std::string nextLevelGives(const UpgradeTrack& track);

}  // namespace ts::game_layer
