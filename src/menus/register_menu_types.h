#pragma once
// Registers the garage and menu behaviours with their field tables and operations.
namespace ts {

class TypeRegistry;
struct LevelTable;

// "LoadStats", "SaveStats", "TuningStep", "Settings", "RateUs", "Links", "LevelSelector" (its
// numbered members and operations one per level of `levels`), "SelectCarPanel", "PanelSwitch".
void registerMenuTypes(TypeRegistry& types, const LevelTable& levels);

}  // namespace ts
