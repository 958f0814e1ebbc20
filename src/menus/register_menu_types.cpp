/*
 * Adds the garage and menu behaviours to the type registry, each under a fixed name, and describes
 * the level selector from the ladder it is given.
 */
#include "menus/register_menu_types.h"

#include "menus/car_card.h"
#include "menus/level_card.h"
#include "menus/level_selector.h"
#include "menus/notice.h"
#include "menus/panel_switch.h"
#include "menus/settings.h"
#include "menus/showroom.h"
#include "menus/tuning.h"
#include "menus/tuning_panel.h"
#include "platform/type_registry.h"

namespace ts {

void registerMenuTypes(TypeRegistry& types, const LevelTable& levels) {
    types.add<LoadStats>("LoadStats");
    types.add<SaveStats>("SaveStats");
    types.add<TuningStep>("TuningStep");
    types.add<Settings>("Settings");
    types.add<RateUs>("RateUs");
    types.add<Links>("Links");
    // This describe takes the ladder as a second argument, so it is called by hand on the builder
    // that add returned; the number of its fields and operations follows from `levels`.
    TypeBuilder<LevelSelector> selector(types.add<LevelSelector>("LevelSelector"));
    LevelSelector::describe(selector, levels);
    types.add<SelectCarPanel>("SelectCarPanel");
    types.add<CarCard>("CarCard");
    types.add<ShowroomCard>("ShowroomCard");
    types.add<PanelSwitch>("PanelSwitch");
    types.add<Notice>("Notice");
    types.add<LevelCard>("LevelCard");
    types.add<TuningPanel>("TuningPanel");
}

}  // namespace ts
