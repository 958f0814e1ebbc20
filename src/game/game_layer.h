#pragma once
// Helpers shared by the game layer's routines (run_economy.cpp, run_finish.cpp, upgrades.cpp):
// tag lookups that name a missing tag in the log, and null-safe widget calls, so a level scene
// that lacks one of its objects still runs.
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/ref.h"
#include "platform/scene_object.h"
#include "platform/widgets.h"
#include "vehicle/car_controller.h"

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
    std::int32_t Car::*level;
    const char* levelKey;
    std::int32_t Car::*price;
    const char* priceKey;
    std::int32_t firstPrice;
    std::int32_t priceStep;
    float Car::*effect;
    const char* effectKey;
    float effectStep;
    std::int32_t Car::*first;
    const char* firstKey;
    Ref<SceneObject> Car::*button;
    Ref<SceneObject> Car::*levelText;
    Ref<SceneObject> Car::*priceText;
    Ref<SceneObject> Car::*badge;
    const char* buttonTag;
    const char* levelTag;
    const char* priceTag;
    const char* badgeTag;
    void (Car::*paid)();
    void (Car::*deduct)();
    void (Car::*freeAction)();
    void (Car::*grant)(AdShowResult);
    const char* placement;
    const char* clip;
};

enum Track : int { EngineTrack = 0, BoostTrack = 1, EarningsTrack = 2 };
extern const UpgradeTrack kTracks[3];

// The level and price texts ("LEVEL 3", "700$").
void showLevel(VTX_CarControllerV3& car, const UpgradeTrack& track);
void showPrice(VTX_CarControllerV3& car, const UpgradeTrack& track);

}  // namespace ts::game_layer
