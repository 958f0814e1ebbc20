// The run's cues, progress, finish report and ending (run_hud.h says what each is).
//
//   onFirstFrame, findRun, showGives   the level's line, the finish line's place, the shop's texts
//   onFrame, updateProgress            what shows when, the bar's markers, the view's shake
//   finish, showEnding                 the finish report and the record; the ladder's ending
//   showPausePanel, describe           the window's pause; the fields
#include "game/run_hud.h"

#include <algorithm>
#include <cmath>

#include "flow/levels.h"
#include "game/car_controller.h"
#include "game/finish_texts.h"
#include "game/game_layer.h"
#include "game/ghost.h"
#include "game/hold_speed.h"
#include "game/photo_finish.h"
#include "game/run_records.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/widgets.h"

namespace ts {

namespace {

using game_layer::setShown;
using game_layer::setText;

// Null both for an empty reference and for an object without a T, so callers need one test.
template <class T>
T* componentOf(const Ref<SceneObject>& o) {
    SceneObject* p = o.get();
    return p ? p->getComponent<T>() : nullptr;
}

// Called every frame, so it touches the object only when its shown state differs from the wanted
// one.
void showIf(const Ref<SceneObject>& o, bool shown) {
    if (SceneObject* p = o.get(); p && p->shown() != shown) p->setShown(shown);
}

// Without a rising range it becomes a plain step at edge1, which also keeps the division from
// dividing by zero.
float smoothstep(float edge0, float edge1, float x) {
    if (!(edge1 > edge0)) return x >= edge1 ? 1.0f : 0.0f;
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

// findRun goes first because the goal text needs line and lineLevel_.
void RunHud::onFirstFrame() {
    findRun();
    showGives();
    setShown(HoldCue, false);
    setShown(Progress, false);
    setShown(Ending, false);
    setShown(PausePanel, false);
    if (lineLevel_ > 0) {
        setText(Goal, "FAST PASS " + lineText(line) + " km/h");
    } else {
        setShown(Goal, false);
    }
}

// Two rows of the ladder can be involved: the line comes from the row that judges this scene's
// finish, while the tag used to locate the finish volume comes from the scene's own row. With
// lineLevel_ at 0 both stay unset, and the goal, the shake and the finish report are skipped.
void RunHud::findRun() {
    if (SceneObject* player = engine().findWithTag("Player"))
        car_.reset(player->getComponent<VTX_CarControllerV3>());
    const LevelTable& ladder = levelTable(engine());
    level_ = ladder.levelOfScene(engine().activeSceneName());
    lineLevel_ = ladder.finishRowOf(level_);
    if (lineLevel_ > 0) {
        line = ladder.level(lineLevel_)->fastPass;
        finishTag_ = ladder.level(level_)->finishTag;
    }
}

// The shop's buttons say what the next level of each upgrade gives.
void RunHud::showGives() {
    // nextLevelGives is handed only the track, not the level bought, so the texts are filled once.
    // A button without a "Gives" child is passed over.
    for (const game_layer::UpgradeTrack& track : game_layer::kTracks) {
        SceneObject* button = engine().findWithTag(track.buttonTag);
        SceneObject* gives = button ? button->find("Gives") : nullptr;
        if (TextWidget* text = gives ? gives->getComponent<TextWidget>() : nullptr)
            text->text = game_layer::nextLevelGives(track);
    }
}

void RunHud::onFrame() {
    VTX_CarControllerV3* car = car_.get();
    const HoldSpeed* hold = car ? car->object().getComponent<HoldSpeed>() : nullptr;
    // Clearing the effects here keeps the view from shaking on with the last values once the car
    // or its hold is gone.
    if (!car || !hold) {
        running = false;
        effects_ = {};
        return;
    }
    // The finish display switches the speed hold off: the run is over.
    if (!finished && hold->canpress && !hold->enabled()) finish(*car);
    // Taken after finish(), so the frame that notices the finish already counts as not running.
    running = hold->canpress && !finished;
    const bool menus = topModal(engine()) != nullptr;
    const RigidBody* body = car->object().getComponent<RigidBody>();
    // The body being kinematic stands for a car not yet set moving; the hold cue goes as soon as
    // that changes.
    const bool standing = body && body->isKinematic;
    showIf(Goal, lineLevel_ > 0 && !finished && !menus);
    showIf(HoldCue, running && standing && !menus);
    if (running) updateProgress(*car);
    showIf(Progress, running && !menus);

    effects_.groundSpeed = car->speed / 3.6f;
    // With a line of 210 and shakeFrom 0.85 the shake starts at 178.5 km/h, is 0.5 at 194.25 and
    // full from 210 on.
    effects_.shake = running && lineLevel_ > 0 && std::isfinite(line)
                         ? smoothstep(shakeFrom * line, line, car->speed)
                         : 0.0f;

    // endingDue stays set over as many frames as the replay is busy; without a PhotoFinish the
    // ending shows at once.
    if (endingDue) {
        PhotoFinish* replay = componentOf<PhotoFinish>(Replay);
        if (!replay || !replay->busy()) showEnding();
    }
}

// The start is where the car stands on the first running frame. The finish volume is looked up
// again each frame until found, then its position is kept.
void RunHud::updateProgress(const VTX_CarControllerV3& car) {
    const glm::vec3 at = car.object().position();
    if (!haveStart_) {
        start_ = at;
        haveStart_ = true;
    }
    if (!haveFinish_ && !finishTag_.empty())
        if (SceneObject* volume = engine().findWithTag(finishTag_)) {
            finishAt_ = volume->position();
            haveFinish_ = true;
        }
    ProgressBar* bar = componentOf<ProgressBar>(Progress);
    if (!bar || !haveFinish_) return;
    glm::vec3 way = finishAt_ - start_;
    way.y = 0.0f;
    const float length = std::sqrt(way.x * way.x + way.z * way.z);
    // Too short a way gives no useful direction and could divide by zero, so the bar keeps its
    // last values.
    if (length < 1.0f) return;
    // Projects a point onto the level line from start to finish, so drifting sideways does not
    // count. With the finish 100 along x, a point 30 along and 5 to the side gives 3000 / 10000 =
    // 0.3; overshooting stays at 1.
    const auto along = [&](const glm::vec3& p) {
        const glm::vec3 d = p - start_;
        return std::clamp((d.x * way.x + d.z * way.z) / (length * length), 0.0f, 1.0f);
    };
    progress = along(at);
    bar->progress = progress;
    // The negative value stays unless a best run exists, is to be shown and has started; the ghost
    // then uses the same projection as the car.
    bar->ghost = -1.0f;
    if (const Ghost* ghost = componentOf<Ghost>(GhostCar);
        ghost && ghost->haveBest && ghost->showGhost && ghost->started)
        bar->ghost = along(ghost->ghostAt);
}

// Reads caughtspeed, which finishDisplay has set before it switched the hold off. A scene without
// a line gets neither report nor record.
void RunHud::finish(VTX_CarControllerV3& car) {
    finished = true;
    running = false;
    if (lineLevel_ <= 0) return;
    const float speed = car.caughtspeed;
    const LevelTable& ladder = levelTable(engine());
    // Strictly greater: exactly 210 against a line of 210 is no fast pass.
    passed = speed > line;  // the finish's own test, in single precision
    const bool last = level_ == ladder.count();
    setText(Exact, "TRAP " + trapReading(speed, line));
    setText(Verdict, verdict(speed, line, lineLevel_ + 1, last));
    if (TextWidget* v = componentOf<TextWidget>(Verdict))
        v->color =
            passed ? glm::vec4(0.45f, 1.0f, 0.45f, 1.0f) : glm::vec4(1.0f, 0.6f, 0.35f, 1.0f);
    RunRecordBook book(engine());
    // The book already includes this run when finished() returns, so the comparison below must use
    // the returned earlier best, not the stored one.
    const std::optional<float> before = book.finished(engine().activeSceneName(), speed, passed);
    // The first run on a level is a new best; equalling the old best is not.
    newBest = book.kept() && (!before || speed > *before);
    // In the last branch records are kept and newBest may be false only if before holds a value,
    // so reading it there is valid.
    if (!book.kept())
        setShown(Best, false);
    else
        setText(Best, newBest ? "NEW BEST" : "BEST " + trapReading(*before, line));
    if (passed && last) endingDue = true;
}

// The flag is cleared before anything can return, so this runs once even without a panel. The book
// is read afresh from the data folder, after finish() has saved the run just made.
void RunHud::showEnding() {
    endingDue = false;
    SceneObject* panel = Ending.get();
    if (!panel) return;
    const LevelTable& ladder = levelTable(engine());
    const RunRecordBook book(engine());
    long long total = 0;
    bool allKnown = true;
    for (int k = 1; k <= ladder.count(); ++k) {
        SceneObject* row = panel->find("Level " + std::to_string(k));
        if (!row) continue;
        const LevelRecord* r = book.records().find(ladder.level(k)->scene);
        // The floor of 1 keeps the row lookup valid when no finish row is given for the level.
        const int judged = std::max(ladder.finishRowOf(k), 1);
        const float rowLine = ladder.level(judged)->fastPass;
        auto put = [&](const char* part, const std::string& text) {
            if (SceneObject* o = row->find(part))
                if (TextWidget* t = o->getComponent<TextWidget>()) t->text = text;
        };
        put("Best", r && r->runs > 0 ? trapReading(r->best, rowLine) : "--");
        // First passes at runs 2, 1 and 3 add up to 6. One listed level without a recorded pass
        // makes the sum incomplete, so the closing text then names no number.
        if (r && r->passedAt > 0) {
            put("Runs", std::to_string(r->passedAt) + (r->passedAt == 1 ? " RUN" : " RUNS"));
            total += r->passedAt;
        } else {
            put("Runs", "--");
            allKnown = false;
        }
    }
    if (SceneObject* o = panel->find("Total"))
        if (TextWidget* t = o->getComponent<TextWidget>())
            t->text = allKnown ? "THE LADDER IN " + std::to_string(total) + " RUNS"
                               : "THE WHOLE LADDER, PASSED";
    // Shown last, once its texts are filled in.
    panel->setShown(true);
}

void RunHud::showPausePanel() {
    setShown(PausePanel, true);
}

// Asks about the hierarchy, so a panel under a hidden parent does not count as shown.
bool RunHud::pausePanelShown() const {
    const SceneObject* p = PausePanel.get();
    return p && p->activeInHierarchy();
}

// Hands out what the latest onFrame worked out; nothing is computed here.
ViewEffects RunHud::viewEffects() const {
    return effects_;
}

void RunHud::describe(TypeBuilder<RunHud>& t) {
    t.field("HoldCue", &RunHud::HoldCue)
        .field("Goal", &RunHud::Goal)
        .field("Progress", &RunHud::Progress)
        .field("Exact", &RunHud::Exact)
        .field("Verdict", &RunHud::Verdict)
        .field("Best", &RunHud::Best)
        .field("Ending", &RunHud::Ending)
        .field("PausePanel", &RunHud::PausePanel)
        .field("Replay", &RunHud::Replay)
        .field("GhostCar", &RunHud::GhostCar)
        .field("shakeFrom", &RunHud::shakeFrom)
        .field("running", &RunHud::running)
        .field("finished", &RunHud::finished)
        .field("line", &RunHud::line)
        .field("progress", &RunHud::progress)
        .field("passed", &RunHud::passed)
        .field("newBest", &RunHud::newBest)
        .field("endingDue", &RunHud::endingDue);
}

}  // namespace ts
