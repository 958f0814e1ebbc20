#pragma once
// What the finish panel and the photo finish say of a finish speed, beside the finish display's
// own whole-number text: the speed trap's reading to a tenth, and how the run stands against the
// level's line. A tenth is cut towards the side of the line the speed is on (down for a miss, up
// for a pass), so a miss never reads as the line or above it, nor a pass as the line or below.
//
//   trapReading(209.46f, 210) == "209.4 km/h"    verdict(209.46f, 210, 2, false)
//   trapReading(210.01f, 210) == "210.1 km/h"        == "0.6 km/h short of 210"
#include <string>

namespace ts {

// The reading in tenths of a km/h (2094 for 209.46 against 210).
long long trapTenths(float kmh, float line);
std::string trapReading(float kmh, float line);
// The line as the game shows it: "210", "212.5".
std::string lineText(float line);
// A pass (strictly above the line): "FAST PASS! Level 2 unlocked", or on the ladder's last level
// "FAST PASS! Ladder complete"; a miss: "0.6 km/h short of 210", or for a speed right on the
// line "Right on 210: faster passes". Empty for a line that is not a number (a damaged row).
std::string verdict(float kmh, float line, int unlocks, bool lastLevel);

}  // namespace ts
