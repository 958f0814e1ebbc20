#pragma once
// Registers the game's own behaviours by name: the composed car controller, the speed hold, car
// spawning, cash, the finish panel's entry and the ghost.

namespace ts {

class TypeRegistry;
struct LevelTable;

// "VTX_CarControllerV3" (its next-level operations one per level of `levels` after the first),
// "HoldSpeed", "CarSelector", "Money", "UiEntryAnimation", "Ghost".
void registerGameTypes(TypeRegistry& types, const LevelTable& levels);

}  // namespace ts
