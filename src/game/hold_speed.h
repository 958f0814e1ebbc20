#pragma once
// HoldSpeed: the player's one control during a run. It keeps the car standing until the first
// touch after a play button, then lifts the AI driver's speed limit while the screen is held
// (pointer, touch or space) and restores it when it is let go. The run's finish switches the
// whole behaviour off, so the limit and `screenpressed` keep the values they had then.
//
// Defined in its header: the car's game layer switches it and reads its flags.
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/physics/physics.h"
#include "platform/ref.h"
#include "vehicle/ai_car_controller.h"

namespace ts {

class HoldSpeed : public Component {
  public:
    bool screenpressed = false;  // the screen is held; also set by the run start
    Ref<SceneObject> UIButtons;  // the pre-run buttons, hidden at the first touch
    bool canpress = false;       // a play button started the run; touches count from now

    void onFirstFrame() override {
        canpress = false;
        UIButtons.reset(engine().findWithTag("UIButtons"));
        if (!UIButtons) engine().log().error("HoldSpeed: no shown object tagged \"UIButtons\"");
        if (RigidBody* body = object().getComponent<RigidBody>()) body->setKinematic(true);
    }

    void onFrame() override {
        if (!canpress) return;
        const Input& input = engine().input();
        VTX_AICarController* driver = object().getComponent<VTX_AICarController>();
        if (input.pointerDown()) {
            if (driver) driver->limitSpeed = false;
            screenpressed = true;
            if (SceneObject* buttons = UIButtons.get()) buttons->setShown(false);
            if (RigidBody* body = object().getComponent<RigidBody>()) body->setKinematic(false);
        }
        if (input.pointerUp()) {
            if (driver) driver->limitSpeed = true;
            screenpressed = false;
        }
    }

    static void describe(TypeBuilder<HoldSpeed>& t) {
        t.field("screenpressed", &HoldSpeed::screenpressed)
            .field("UIButtons", &HoldSpeed::UIButtons)
            .field("canpress", &HoldSpeed::canpress);
    }
};

}  // namespace ts
