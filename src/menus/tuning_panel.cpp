/*
 * Turns the driven car's number into two measurement questions and prints their answers. onEnable
 * picks the car and drops whatever an earlier opening left; show runs from there and again from
 * onFrame, so an answer that arrives later reaches the text without a callback. Each question is
 * kept beside its answer, and a changed question clears that answer before it is asked for again.
 */
#include "menus/tuning_panel.h"

#include <cmath>

#include "core/format.h"
#include "flow/levels.h"
#include "game/car_selector.h"
#include "menus/car_card.h"
#include "platform/engine.h"
#include "platform/widgets.h"

namespace ts {

namespace {

void setText(Ref<SceneObject>& o, const std::string& text) {
    if (TextWidget* t = o ? o->getComponent<TextWidget>() : nullptr) t->text = text;
}

std::string kmh(float v) {
    return formatF0(v) + " KM/H";
}

}  // namespace

void TuningPanel::onEnable() {
    const SceneObject* driven = engine().findWithTag("Player");
    car_ = driven ? carNumberOf(driven->name()) : 0;
    tuned_.reset();
    stock_.reset();
    tunedAnswer_.reset();
    stockAnswer_.reset();
    std::optional<CarCardText> card;
    if (car_ > 0)
        for (const CarSelector* selector : engine().findComponents<CarSelector>())
            if (const TemplateRef* file = selector->templateFor(car_); file && !file->empty()) {
                card = readCarCard(engine(), file->path);
                break;
            }
    if (TextWidget* name = CarName ? CarName->getComponent<TextWidget>() : nullptr) {
        name->text = card ? card->name : car_ > 0 ? "CAR " + std::to_string(car_) : "NO CAR";
        name->color = card ? readableTitleColour(card->color) : glm::vec4(1.0f);
    }
    show();
}

void TuningPanel::onFrame() {
    show();
}

void TuningPanel::show() {
    RunMeasurer* measured = runMeasurer(engine());
    const std::optional<RunQuestion> tuned = car_ > 0 ? playerRun(engine(), car_) : std::nullopt;
    if (!tuned || !measured) {
        setText(Stock, "");
        setText(Tuned, "");
        return;
    }
    // The stock question is a copy with default tuning, so the two runs differ in nothing but the
    // tuning.
    RunQuestion stock = *tuned;
    stock.tuning = RunTuning{};
    // A question changed (a press saved new values): its answer is asked for again.
    if (tuned_ != tuned) {
        tuned_ = tuned;
        tunedAnswer_.reset();
    }
    if (stock_ != stock) {
        stock_ = stock;
        stockAnswer_.reset();
    }
    // An empty answer means the run is still being measured, so the question is put again each
    // frame until an answer is kept.
    if (!stockAnswer_) stockAnswer_ = measured->answer(*stock_);
    // With untouched tuning the questions are equal and the stock answer is shared, which is why
    // the stock line has to run first.
    if (!tunedAnswer_) tunedAnswer_ = *tuned_ == *stock_ ? stockAnswer_ : measured->answer(*tuned_);

    const int level = levelTable(engine()).levelOfScene(tuned->level);
    const std::string measuring = "MEASURING ...";
    setText(Stock, "STOCK: " + (stockAnswer_ ? measuredFigures(*stockAnswer_, level) : measuring));
    std::string line = "AS TUNED: ";
    if (!tunedAnswer_) {
        line += measuring;
    } else if (*tuned_ == *stock_) {
        line += "THE CAR'S OWN VALUES";
    } else if (!tunedAnswer_->error.empty() || !tunedAnswer_->finished) {
        line += measuredFigures(*tunedAnswer_, level);
    } else {
        line += kmh(tunedAnswer_->finishKmh);
        if (stockAnswer_ && stockAnswer_->finished && stockAnswer_->error.empty()) {
            // Rounding comes before the subtraction so the gain agrees with whole speeds: 100.4
            // against 99.6 gives 100 - 100 = 0, shown as THE SAME. Whole operands also make the
            // exact comparison with zero reliable.
            const float gain =
                std::round(tunedAnswer_->finishKmh) - std::round(stockAnswer_->finishKmh);
            line += gain == 0.0f ? "  (THE SAME)"
                                 : "  (" + std::string(gain > 0 ? "+" : "") + formatF0(gain) + ")";
        }
    }
    setText(Tuned, line);
}

void TuningPanel::describe(TypeBuilder<TuningPanel>& t) {
    t.field("CarName", &TuningPanel::CarName)
        .field("Stock", &TuningPanel::Stock)
        .field("Tuned", &TuningPanel::Tuned);
}

}  // namespace ts
