#pragma once
// Registers the garage and menu behaviours with their field tables and operations.
namespace ts {

class TypeRegistry;

// "LoadStats", "SaveStats", "Settings", "RateUs", "Links", "LevelSelector", "SelectCarPanel",
// "PanelSwitch".
void registerMenuTypes(TypeRegistry& types);

}  // namespace ts
