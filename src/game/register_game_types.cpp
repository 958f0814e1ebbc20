/*
 * Fills the given registry with the game's component types, each under its class name.
 */
#include "game/register_game_types.h"

#include "game/car_selector.h"
#include "game/ghost.h"
#include "game/hold_speed.h"
#include "game/money.h"
#include "game/ui_entry_animation.h"
#include "platform/type_registry.h"

namespace ts {

void registerGameTypes(TypeRegistry& types) {
    // Ghost's default startType is this same string, so change both together.
    types.add<HoldSpeed>("HoldSpeed");
    types.add<CarSelector>("CarSelector");
    types.add<Money>("Money");
    types.add<UiEntryAnimation>("UiEntryAnimation");
    types.add<Ghost>("Ghost");
}

}  // namespace ts
