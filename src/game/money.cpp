/*
 * Keeps the cash in one field, loaded from the store on the first frame and from then on shown and
 * written back every frame. The field therefore wins: a "Cash" value stored by other code while
 * this component runs is overwritten at its next frame. The three upgrade operations only subtract
 * and save; they grant nothing themselves.
 */
#include "game/money.h"

#include <string_view>

#include "core/format.h"
#include "core/math.h"
#include "platform/ad_service.h"
#include "platform/engine.h"
#include "platform/game_config.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"

namespace ts {

void Money::describe(TypeBuilder<Money>& t) {
    t.field("Cash", &Money::Cash)
        .field("Cashtext", &Money::Cashtext)
        .field("ShopPanel", &Money::ShopPanel)
        .op("EngineUpgrade", &Money::EngineUpgrade)
        .op("BoostUpgrade", &Money::BoostUpgrade)
        .op("EarningsUpgrade", &Money::EarningsUpgrade);
}

void Money::onFirstFrame() {
    Cash = engine().store().getInt("Cash", Cash);
    adService(engine()).initialize(gameConfig(engine()).menuGameId, true);
}

void Money::onFrame() {
    if (TextWidget* text = Cashtext.get()) {
        text->text = formatN0(Cash);
        text->text += " $";
    }
    engine().store().setInt("Cash", Cash);
}

void Money::EngineUpgrade() {
    Cash = subtractSaturated(Cash, 350);
    // Saved at once, without waiting for the next onFrame. With 100 in hand, −250 is stored.
    engine().store().setInt("Cash", Cash);
}
void Money::BoostUpgrade() {
    Cash = subtractSaturated(Cash, 250);
    engine().store().setInt("Cash", Cash);
}
void Money::EarningsUpgrade() {
    Cash = subtractSaturated(Cash, 320);
    engine().store().setInt("Cash", Cash);
}

}  // namespace ts
