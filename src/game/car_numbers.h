#pragma once
// The numbers a garage car may have: 1 … kMaxCars. The car selector (its templates Car1 …) and
// the showroom (its pages, select buttons, locks and arrows) take that many; a level's scenes set
// as many as the garage has car files (assets/Cars/Car1.json …, written into the scenes by the
// level generator). A stored car number with no template set spawns no car.
namespace ts {

inline constexpr int kMaxCars = 20;

}  // namespace ts
