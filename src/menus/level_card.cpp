/*
 * Fills a level's card from three sources: the ladder row gives the picture and target speed, the
 * progress store tells whether the level is open, and the run records give the best speed. A level
 * number without a row leaves the card untouched.
 */
#include "menus/level_card.h"

#include "core/format.h"
#include "flow/levels.h"
#include "game/run_records.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"

namespace ts {

namespace {

std::string kmh(float v) {
    return formatF0(v) + " km/h";
}

void setText(Ref<SceneObject>& o, const std::string& text) {
    if (TextWidget* t = o ? o->getComponent<TextWidget>() : nullptr) t->text = text;
}

}  // namespace

void LevelCard::onEnable() {
    const LevelTable& ladder = levelTable(engine());
    const LevelRow* row = ladder.level(level);
    if (!row) return;
    // A row without a key is open from the start; otherwise only a stored 1 opens it, and a
    // missing entry reads as 0.
    const bool open = row->unlockKey.empty() || engine().store().getInt(row->unlockKey, 0) == 1;
    if (ScenePicture* p = Picture ? Picture->getComponent<ScenePicture>() : nullptr) {
        p->scene = row->scene;
        p->tint = open ? glm::vec4(1.0f) : glm::vec4(glm::vec3(kLockedTint), 1.0f);
    }
    setText(Threshold, kmh(row->fastPass));
    if (!open) {
        // The speed to beat belongs to the level below: a locked level 3 shows the fastPass of
        // level 2. Without a row below there is no speed to name, hence the plain "LOCKED".
        const LevelRow* before = ladder.level(level - 1);
        setText(Best, before ? "OPENS ABOVE " + kmh(before->fastPass) + " ON LEVEL " +
                                   std::to_string(level - 1)
                             : std::string("LOCKED"));
        return;
    }
    // The same record the finish panel's NEW BEST and the ladder's ending read, so the three
    // never disagree (the best run's ghost is kept only by runs that keep ghosts).
    const RunRecordBook book(engine());
    const LevelRecord* record = book.records().find(row->scene);
    // A record with no counted runs is treated like no record, so its best is not shown as a
    // result.
    setText(Best, record && record->runs > 0 ? "YOUR BEST " + kmh(record->best)
                                             : std::string("NO FINISH HERE YET"));
}

void LevelCard::describe(TypeBuilder<LevelCard>& t) {
    t.field("level", &LevelCard::level)
        .field("Picture", &LevelCard::Picture)
        .field("Threshold", &LevelCard::Threshold)
        .field("Best", &LevelCard::Best);
}

}  // namespace ts
