// The finish seen again (photo_finish.h says what it is and when it plays).
//
//   onFirstFrame, showSwitch, TurnOn, TurnOff   the level's line and the player's switch
//   busy, wanted, onFrame                       waiting for the recorder's tail, playing, skips
//   start, pose, end                            the copies, the camera beside the line, the reading
#include "game/photo_finish.h"

#include <algorithm>
#include <cmath>

#include "core/vecmath.h"
#include "flow/levels.h"
#include "game/finish_texts.h"
#include "game/ghost.h"
#include "game/player_switches.h"
#include "platform/engine.h"
#include "platform/widgets.h"

namespace ts {

namespace {

void setText(const Ref<SceneObject>& o, const std::string& text) {
    if (SceneObject* p = o.get())
        if (TextWidget* t = p->getComponent<TextWidget>()) t->text = text;
}

void show(const Ref<SceneObject>& o, bool shown) {
    if (SceneObject* p = o.get()) p->setShown(shown);
}

glm::vec3 level(glm::vec3 v) {
    v.y = 0.0f;
    const float n = std::sqrt(v.x * v.x + v.z * v.z);
    return n > 1e-4f ? v / n : glm::vec3(0, 0, 1);
}

}  // namespace

void PhotoFinish::onFirstFrame() {
    showReplay = PlayerSwitches::of(engine()).on(PlayerSwitch::PhotoFinish);
    showSwitch();
    show(Overlay, false);
    show(Lens, false);
    const LevelTable& ladder = levelTable(engine());
    const int level = ladder.levelOfScene(engine().activeSceneName());
    if (const int judged = ladder.finishRowOf(level)) {
        line_ = ladder.level(judged)->fastPass;
        finishTag_ = ladder.level(level)->finishTag;
    }
    if (SceneObject* o = GhostCar.get()) ghost_.reset(o->getComponent<Ghost>());
}

void PhotoFinish::showSwitch() {
    show(SwitchOn, !showReplay);
    show(SwitchOff, showReplay);
}

void PhotoFinish::TurnOn() {
    showReplay = true;
    PlayerSwitches::of(engine()).set(PlayerSwitch::PhotoFinish, true);
}

void PhotoFinish::TurnOff() {
    showReplay = false;
    PlayerSwitches::of(engine()).set(PlayerSwitch::PhotoFinish, false);
}

bool PhotoFinish::wanted() {
    return engine().settings().cinematics && showReplay && ghost_;
}

bool PhotoFinish::busy() {
    const Ghost* g = ghost_.get();
    return !done && g && g->finished && wanted();
}

void PhotoFinish::Skip() {
    if (playing) end();
    done = true;
}

void PhotoFinish::onFrame() {
    Ghost* g = ghost_.get();
    if (done) return;
    // A run that shows no such presentation (headless, unless asked): nothing to wait for.
    if (!engine().settings().cinematics || !g) {
        done = true;
        return;
    }
    if (!playing) {
        if (!g->finished) return;
        if (!wanted()) {
            done = true;
            return;
        }
        // Until the recorder has the steps just past the line (a few tenths of a second).
        const std::size_t tail = static_cast<std::size_t>(g->finishSample) + Ghost::kReplayTail;
        holdLeft_ -= engine().time().frameDeltaTime;
        if (g->runTrack().samples() < tail && holdLeft_ > -1.0f) return;
        start(*g);
        return;
    }
    // Any press skips it (space too while the mouse still holds the pointer); Esc puts the
    // overlay away (the window's Esc), which ends it too.
    const SceneObject* overlay = Overlay.get();
    const Input& input = engine().input();
    if (input.pointerDown() || input.keyDown("space") ||
        (overlay && !overlay->activeInHierarchy())) {
        end();
        return;
    }
    const GhostTrack& track = g->runTrack();
    const double last = static_cast<double>(track.samples()) - 1.0;
    const double step = track.step > 0.0f ? track.step : engine().time().fixedDeltaTime;
    const float dt = engine().time().frameDeltaTime;
    if (first_ + clock / step < last)
        clock += dt * slowdown;
    else if ((holdLeft_ -= dt) <= 0.0f) {
        end();
        return;
    }
    pose(*g);
}

void PhotoFinish::start(Ghost& g) {
    const GhostTrack& track = g.runTrack();
    const std::size_t samples = track.samples();
    if (samples < 2 || track.parts.empty()) {
        done = true;
        return;
    }
    const double step = track.step > 0.0f ? track.step : engine().time().fixedDeltaTime;
    first_ = std::max(0.0, static_cast<double>(samples - 1) - seconds / step);
    clock = 0.0f;
    holdLeft_ = hold;
    crossed = false;
    car_.reset(g.buildDrawnCopy(track, "Photo Finish Car", 1.0f, carIndex_));
    if (g.haveBest && g.showGhost && g.bestTrack().samples() > 0)
        rival_.reset(g.buildDrawnCopy(g.bestTrack(), "Photo Finish Ghost", g.alpha, rivalIndex_));
    g.replayHold = true;
    // Beside the line, on the right of the way the car came, just past it.
    const std::size_t parts = track.parts.size();
    const std::size_t at = std::min(static_cast<std::size_t>(g.finishSample), samples - 1);
    const std::size_t before = at >= 10 ? at - 10 : 0;
    const glm::vec3 crossing = track.poses[at * parts].position;
    along_ = level(crossing - track.poses[before * parts].position);
    across_ = glm::vec3(along_.z, 0.0f, -along_.x);
    // The volume is the line; without one, where the car left it.
    float beyond = 0.0f;
    if (const SceneObject* volume = finishTag_.empty() ? nullptr : engine().findWithTag(finishTag_))
        beyond = glm::dot(crossing - volume->position(), along_);
    eye_ = crossing + across_ * side - along_ * (beyond - past) + glm::vec3(0.0f, height, 0.0f);
    if (SceneObject* lens = Lens.get()) {
        lens->setPosition(eye_);
        // The level's sky, as the camera the player saw through has it.
        if (const Camera* seen = cameraSeen(engine()))
            if (Camera* own = lens->getComponent<Camera>()) {
                own->clearColor = seen->clearColor;
                own->zenithColor = seen->zenithColor;
            }
        lens->setShown(true);
    }
    setText(Reading, "---.- km/h");
    show(Overlay, true);
    playing = true;
    pose(g);
}

void PhotoFinish::pose(Ghost& g) {
    const GhostTrack& track = g.runTrack();
    const double step = track.step > 0.0f ? track.step : engine().time().fixedDeltaTime;
    const double sample = first_ + clock / step;
    if (SceneObject* copy = car_.get()) Ghost::poseCopy(*copy, track, carIndex_, sample);
    if (SceneObject* copy = rival_.get())
        Ghost::poseCopy(*copy, g.bestTrack(), rivalIndex_, sample);
    if (!crossed && sample >= static_cast<double>(g.finishSample)) {
        crossed = true;
        setText(Reading, trapReading(track.finishSpeed, line_));
    }
    // The camera turns with the car, from down the road to across the line and a little past it.
    SceneObject* lens = Lens.get();
    const SceneObject* copy = car_.get();
    if (!lens || !copy || copy->childCount() == 0) return;
    const glm::vec3 target = copy->child(0).position() + glm::vec3(0.0f, 0.4f, 0.0f);
    glm::vec3 look = target - eye_;
    if (glm::dot(look, look) < 1e-6f) return;
    look = glm::normalize(look);
    constexpr float kPast = 0.77f;  // sin 50°: how far past the line it follows
    if (glm::dot(look, along_) > kPast)
        look = glm::normalize(-across_ * std::sqrt(1.0f - kPast * kPast) + along_ * kPast);
    lens->setRotation(lookRotation(look));
}

void PhotoFinish::end() {
    playing = false;
    done = true;
    for (Ref<SceneObject>* copy : {&car_, &rival_})
        if (SceneObject* o = copy->get()) engine().destroy(*o);
    if (SceneObject* o = Overlay.get(); o && o->shown()) o->setShown(false);
    show(Lens, false);
    if (Ghost* g = ghost_.get()) g->replayHold = false;
}

void PhotoFinish::describe(TypeBuilder<PhotoFinish>& t) {
    t.field("Overlay", &PhotoFinish::Overlay)
        .field("Reading", &PhotoFinish::Reading)
        .field("Lens", &PhotoFinish::Lens)
        .field("GhostCar", &PhotoFinish::GhostCar)
        .field("SwitchOn", &PhotoFinish::SwitchOn)
        .field("SwitchOff", &PhotoFinish::SwitchOff)
        .field("seconds", &PhotoFinish::seconds)
        .field("slowdown", &PhotoFinish::slowdown)
        .field("hold", &PhotoFinish::hold)
        .field("side", &PhotoFinish::side)
        .field("past", &PhotoFinish::past)
        .field("height", &PhotoFinish::height)
        .field("showReplay", &PhotoFinish::showReplay)
        .field("playing", &PhotoFinish::playing)
        .field("done", &PhotoFinish::done)
        .field("clock", &PhotoFinish::clock)
        .field("crossed", &PhotoFinish::crossed)
        .op("Skip", &PhotoFinish::Skip)
        .op("TurnOn", &PhotoFinish::TurnOn)
        .op("TurnOff", &PhotoFinish::TurnOff);
}

}  // namespace ts
