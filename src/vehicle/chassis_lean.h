#pragma once
// VTX_ChassisLean: marks a car body that leans with the car's accelerations. The controller adds
// one to its chassis at creation when the chassis has none; the lean itself is a visual the
// renderer does not show yet, so the component carries no behaviour.
#include "platform/component.h"
#include "platform/fields.h"

namespace ts {

class VTX_ChassisLean : public Component {
  public:
    static void describe(TypeBuilder<VTX_ChassisLean>&) {}
};

}  // namespace ts
