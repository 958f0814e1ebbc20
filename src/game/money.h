#pragma once
// Money: shows and stores the cash by itself wherever a scene places it (a menu, say), and
// offers three flat deductions for buttons. The deductions do not check the balance, so the
// cash may go below zero.
#include <cstdint>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"

namespace ts {

struct TextWidget;

class Money : public Component {
  public:
    std::int32_t Cash = 0;       // the cash; also the value read when "Cash" is absent
    Ref<TextWidget> Cashtext;    // the cash text, set in the scene
    Ref<SceneObject> ShopPanel;  // set in the scene; read by nothing

    void onFirstFrame() override;
    void onFrame() override;

    void EngineUpgrade();    // − 350
    void BoostUpgrade();     // − 250
    void EarningsUpgrade();  // − 320

    static void describe(TypeBuilder<Money>& t);
};

}  // namespace ts
