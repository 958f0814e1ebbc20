#pragma once
// The six level scenes, "Level1" … "Level6", at scene-list indices 0 … 5. There is no menu
// scene: every level carries the garage, the shop, the level selector and the settings.
#include <string>

namespace ts {

inline constexpr int kLevelCount = 6;

// "Level1" … "Level6" for 1 … 6.
inline std::string levelSceneName(int level) {
    return "Level" + std::to_string(level);
}

}  // namespace ts
