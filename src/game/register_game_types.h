#pragma once
// Registers the game's own behaviours (speed hold, car spawning, cash) by name.

namespace ts {

class TypeRegistry;

void registerGameTypes(TypeRegistry& types);

}  // namespace ts
