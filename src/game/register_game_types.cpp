/*
 * Adds each of the game's component types to the registry under the name of its class; a new
 * component needs its own line here.
 */
#include "game/register_game_types.h"

#include "game/car_controller.h"
#include "game/car_selector.h"
#include "game/ghost.h"
#include "game/hold_speed.h"
#include "game/money.h"
#include "game/music.h"
#include "game/photo_finish.h"
#include "game/run_hud.h"
#include "game/ui_entry_animation.h"
#include "platform/type_registry.h"

namespace ts {

void registerGameTypes(TypeRegistry& types, const LevelTable& levels) {
    // Handled apart from the others because its describe also takes the level table, so it is
    // called here with the builder made from add's result.
    TypeBuilder<VTX_CarControllerV3> car(types.add<VTX_CarControllerV3>("VTX_CarControllerV3"));
    VTX_CarControllerV3::describe(car, levels);
    types.add<HoldSpeed>("HoldSpeed");
    types.add<CarSelector>("CarSelector");
    types.add<Money>("Money");
    types.add<UiEntryAnimation>("UiEntryAnimation");
    types.add<Ghost>("Ghost");
    types.add<RunHud>("RunHud");
    types.add<PhotoFinish>("PhotoFinish");
    types.add<Music>("Music");
}

}  // namespace ts
