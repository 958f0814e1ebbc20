// The ghost of the best run (ghost.h says what it is and how it knows the car).
//
//   (the file, writeGhostTrack and readGhostTrack, is ghost_file.cpp)
//   onFirstFrame, readSwitch, readBest   the switch and the level's best run from the data
//                                        folder; an unusable best run kept aside
//   findCar, buildCopy, placeCopy   the player's car's drawn parts, and the see-through copy
//   onFrame, onPhysicsStep, runFinished   recording the run, driving the copy, keeping a
//                                         faster run as the new best
//   showSwitch, saveSwitch, ShowGhost, HideGhost, describe   the switch's buttons, the fields
#include "game/ghost.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/format.h"
#include "game/player_switches.h"
#include "platform/data_folder.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/mesh/procedural.h"
#include "platform/widgets.h"

namespace ts {

namespace {

constexpr std::size_t kMaxSamples = GhostTrack::kMaxSamples;
constexpr std::size_t kMaxParts = GhostTrack::kMaxParts;

// The car's number from its object's name ("Car3" → 3); 0 when it has none.
std::int32_t carNumber(std::string_view name) {
    std::int32_t n = 0;
    std::size_t i = name.size();
    while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') --i;
    // At most four digits are read, which keeps n far from overflow: "Car12" gives 12, "Car12345"
    // gives 1234.
    for (std::size_t k = i; k < name.size() && k < i + 4; ++k) n = n * 10 + (name[k] - '0');
    return n;
}

// Every object below `o` (and `o`) with a mesh renderer, with its path below `root`.
void collectDrawn(SceneObject& o, const std::string& path, std::vector<std::string>& paths,
                  std::vector<SceneObject*>& objects) {
    // Checked on entry to each call, so once the list is full the rest of the walk adds nothing.
    // Both vectors grow together and share their indices.
    if (paths.size() >= kMaxParts) return;
    if (MeshRenderer* r = o.getComponent<MeshRenderer>(); r && r->mesh && o.activeInHierarchy()) {
        paths.push_back(path);
        objects.push_back(&o);
    }
    // The path of the root is "." and is dropped below it: a child "Body" is listed as "Body", and
    // its child "Wheel" as "Body/Wheel".
    for (std::size_t i = 0; i < o.childCount(); ++i) {
        SceneObject& c = o.child(i);
        if (c.destroyRequested()) continue;
        collectDrawn(c, path == "." ? c.name() : path + "/" + c.name(), paths, objects);
    }
}

}  // namespace

// --- the behaviour ---

void Ghost::onFirstFrame() {
    DataFolder* folder = dataFolder(engine());
    // The photo finish replays the track too, so a run that shows it records without a folder.
    active_ = folder != nullptr || engine().settings().cinematics;
    if (!folder) return;
    readSwitch();
    showSwitch();
    readBest(*folder);
}

void Ghost::readSwitch() {
    showGhost = PlayerSwitches::of(engine()).on(PlayerSwitch::Ghost);
}

void Ghost::readBest(DataFolder& folder) {
    const std::string level = engine().activeSceneName();
    const std::string name = fileFor(level);
    const std::string where = (folder.root() / name).string();
    std::string error;
    const auto text = folder.read(name, error);
    if (!text && error.empty()) return;  // no best run yet
    // Why the file is of no use here; then it is kept aside, never overwritten by a slower run.
    std::string problem;
    GhostTrack track;
    if (!text)
        problem = error;
    else if (!readGhostTrack(*text, track, error))
        problem = where + ": " + error;
    else if (track.level != level)
        problem = where + " is a run of \"" + track.level + "\", not of \"" + level + "\"";
    else if (std::abs(track.step - engine().time().fixedDeltaTime) > 1e-6f)
        problem = where + " was driven at another physics step";
    if (problem.empty()) {
        best_ = std::move(track);
        haveBest = true;
        bestSpeed = best_.finishSpeed;
        return;
    }
    std::string movedTo, moveError;
    if (folder.keepAside(name, movedTo, moveError)) {
        engine().log().warning("ghost: " + problem + "; kept it as " + movedTo +
                               ", and the next finish of " + level + " starts a new best run");
    } else {
        keepNoBest_ = true;
        engine().log().warning("ghost: " + problem + "; it could not be moved aside (" + moveError +
                               "), so this run keeps no best run of " + level);
    }
}

void Ghost::findCar() {
    if (car_) return;
    SceneObject* car = engine().findWithTag(carTag);
    if (!car) return;
    car_.reset(car);
    std::vector<SceneObject*> objects;
    run_.parts.clear();
    collectDrawn(*car, ".", run_.parts, objects);
    parts_.clear();
    run_.looks.clear();
    for (SceneObject* o : objects) {
        parts_.push_back({Ref<SceneObject>(o)});
        const MeshRenderer& r = *o->getComponent<MeshRenderer>();
        GhostLook look;
        // Only the kinds a ghost file may ask for; another part borrows the player's mesh.
        if (r.meshKind == "box" || r.meshKind == "cylinder" || r.meshKind == "carBody")
            look.kind = r.meshKind;
        look.size = r.size;
        look.radius = r.radius;
        look.width = r.width;
        look.segments = r.segments;
        look.style = r.style;
        look.arches = r.arches;
        look.color = r.color;
        look.scale = o->lossyScale();
        run_.looks.push_back(look);
    }
    // Held until the player's first touch: a minute of samples is room for most runs.
    run_.poses.reserve(std::min<std::size_t>(50 * 60, kMaxSamples) * parts_.size());
    float value = 0.0f;
    haveStart_ = readFinish(value);
    startBits_ = std::bit_cast<std::uint32_t>(value);
}

// Looks the field up by type and field name among the car's components, so no controller class has
// to be known here. The result is JSON null when the car, the component or the field is absent.
nlohmann::json Ghost::readField(const std::string& type, const std::string& field) const {
    SceneObject* car = car_.get();
    if (!car) return nullptr;
    for (std::size_t i = 0; i < car->componentCount(); ++i) {
        const Component& c = car->component(i);
        if (c.destroyed() || c.typeName() != type || !c.typeInfo()) continue;
        for (const auto& f : c.typeInfo()->fields)
            if (f.name == field) return f.write(c);
    }
    return nullptr;
}

bool Ghost::readFinish(float& value) const {
    const nlohmann::json j = readField(controllerType, finishField);
    if (!j.is_number()) return false;
    value = j.get<float>();
    return true;
}

void Ghost::buildCopy() {
    if (ghostCar_ || !haveBest || !showGhost || !car_) return;
    ghostCar_.reset(buildDrawnCopy(best_, "Ghost Car", alpha, bestIndex_));
    placeCopy();
}

SceneObject* Ghost::buildDrawnCopy(const GhostTrack& track, const std::string& name, float opacity,
                                   std::vector<std::size_t>& index) {
    SceneObject& root = engine().createObject(name);
    index.clear();
    // Drawn only: meshes made from the look the file recorded (so the copy is the car that
    // drove the run), or copies of the player's car's where it recorded none; no collider, no
    // body, no behaviour.
    for (std::size_t k = 0; k < track.parts.size(); ++k) {
        const std::string& path = track.parts[k];
        const GhostLook look = k < track.looks.size() ? track.looks[k] : GhostLook{};
        std::shared_ptr<Mesh> mesh;
        glm::vec4 color = look.color;
        glm::vec3 scale = look.scale;
        int layer = 0;
        if (!look.kind.empty()) {
            if (auto built = makeProceduralMesh({look.kind, look.size, look.radius, look.width,
                                                 look.segments, look.style, look.arches}))
                mesh = std::make_shared<Mesh>(std::move(*built));
        } else if (auto it = std::find(run_.parts.begin(), run_.parts.end(), path);
                   it != run_.parts.end()) {
            const SceneObject* source =
                parts_[static_cast<std::size_t>(it - run_.parts.begin())].source.get();
            const MeshRenderer* from = source ? source->getComponent<MeshRenderer>() : nullptr;
            if (from && from->mesh) {
                mesh = std::make_shared<Mesh>(*from->mesh);
                color = from->color;
                scale = source->lossyScale();
                layer = source->layer();
            }
        }
        if (!mesh) continue;
        const auto slash = path.rfind('/');
        SceneObject& part = engine().createObject(
            path == "." ? std::string("Ghost Root")
                        : "Ghost " + (slash == std::string::npos ? path : path.substr(slash + 1)),
            &root);
        part.setLayer(layer);
        part.setLocalScale(scale);
        MeshRenderer& r = part.addComponent<MeshRenderer>();
        r.mesh = std::move(mesh);
        r.color = color;
        r.alpha = std::clamp(opacity, 0.0f, 1.0f);
        r.castShadow = false;
        index.push_back(k);
    }
    return &root;
}

void Ghost::poseCopy(SceneObject& root, const GhostTrack& track,
                     const std::vector<std::size_t>& index, double sample) {
    const std::size_t samples = track.samples();
    if (samples == 0) return;
    const double at = std::clamp(sample, 0.0, static_cast<double>(samples - 1));
    const auto s0 = static_cast<std::size_t>(at);
    const std::size_t s1 = std::min(s0 + 1, samples - 1);
    const auto f = static_cast<float>(at - static_cast<double>(s0));
    for (std::size_t i = 0; i < root.childCount() && i < index.size(); ++i) {
        const GhostPose& a = track.poses[s0 * track.parts.size() + index[i]];
        const GhostPose& b = track.poses[s1 * track.parts.size() + index[i]];
        SceneObject& part = root.child(i);
        part.setLocalPosition(a.position + (b.position - a.position) * f);
        part.setLocalRotation(f > 0.0f ? glm::slerp(a.rotation, b.rotation, f) : a.rotation);
    }
}

void Ghost::placeCopy() {
    SceneObject* root = ghostCar_.get();
    if (!root || best_.samples() == 0) return;
    poseCopy(*root, best_, bestIndex_, static_cast<double>(step));
    if (root->childCount() > 0) ghostAt = root->child(0).position();
}

void Ghost::onFrame() {
    if (!active_) return;
    findCar();
    buildCopy();
    SceneObject* root = ghostCar_.get();
    if (!root) return;
    // Never in the way: gone as it comes near the camera or over the player's car on screen,
    // back as it draws clear, eased over a fraction of a second.
    const float target = clearOfView();
    const float rate = 5.0f * engine().time().frameDeltaTime;
    fade = target > fade ? std::min(target, fade + rate) : std::max(target, fade - rate);
    const bool drawn = showGhost && !replayHold && fade > 0.01f;
    if (root->shown() != drawn) root->setShown(drawn);
    for (std::size_t i = 0; i < root->childCount(); ++i)
        if (MeshRenderer* r = root->child(i).getComponent<MeshRenderer>())
            r->alpha = std::clamp(alpha, 0.0f, 1.0f) * fade;
}

namespace {

// The part of the view a set of drawn parts covers, as the camera sees it: the tangents of the
// angles right and up of its axis, so the window's shape does not matter.
struct ViewPatch {
    glm::vec2 lo{1e9f}, hi{-1e9f};
    bool seen = false;
    void add(const Bounds& b, const glm::vec3& eye, const glm::quat& toCamera) {
        for (int k = 0; k < 8; ++k) {
            const glm::vec3 corner =
                b.center + b.extents * glm::vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
            const glm::vec3 v = toCamera * (corner - eye);
            if (v.z < 0.1f) continue;  // behind the camera, or at it
            const glm::vec2 t(v.x / v.z, v.y / v.z);
            lo = glm::min(lo, t);
            hi = glm::max(hi, t);
            seen = true;
        }
    }
    float area() const { return seen ? (hi.x - lo.x) * (hi.y - lo.y) : 0.0f; }
};

void addDrawn(const SceneObject& o, ViewPatch& patch, const glm::vec3& eye, const glm::quat& q) {
    if (const MeshRenderer* r = o.getComponent<MeshRenderer>(); r && r->mesh)
        patch.add(r->worldBounds(), eye, q);
    for (std::size_t i = 0; i < o.childCount(); ++i) addDrawn(o.child(i), patch, eye, q);
}

}  // namespace

// 1 when the ghost stands clear of the view, down to 0 as it comes within a few metres of the
// camera or its outline on screen runs over the player's car's.
float Ghost::clearOfView() {
    const Camera* camera = cameraSeen(engine());
    const SceneObject* ghost = ghostCar_.get();
    const SceneObject* car = car_.get();
    if (!camera || !ghost || !car) return 1.0f;
    const auto smooth = [](float e0, float e1, float x) {
        const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    const glm::vec3 eye = camera->object().position();
    float clear = smooth(nearFade, 3.0f * nearFade, glm::length(ghostAt - eye));
    const glm::quat toCamera = glm::inverse(camera->object().rotation());
    ViewPatch g, c;
    addDrawn(*ghost, g, eye, toCamera);
    for (const Part& p : parts_)
        if (const SceneObject* o = p.source.get())
            if (const MeshRenderer* r = o->getComponent<MeshRenderer>(); r && r->mesh)
                c.add(r->worldBounds(), eye, toCamera);
    if (g.seen && c.seen && g.area() > 0.0f) {
        const glm::vec2 lo = glm::max(g.lo, c.lo), hi = glm::min(g.hi, c.hi);
        const float shared = std::max(0.0f, hi.x - lo.x) * std::max(0.0f, hi.y - lo.y);
        // Gone once a third of it lies over the car; a sliver over the car's outline is kept.
        clear = std::min(clear, 1.0f - smooth(0.05f, 0.33f, shared / g.area()));
    }
    return clear;
}

void Ghost::onPhysicsStep() {
    if (!active_) return;
    findCar();
    SceneObject* car = car_.get();
    if (!car) return;
    if (!started) {
        if (readField(startType, startField) != nlohmann::json(true)) return;
        started = true;
        step = 0;
    } else {
        ++step;
    }
    // The ghost drives on after the player's finish; the track kept as the best run ends there,
    // and a few more steps are kept in memory for the photo finish.
    float value = 0.0f;
    if (!finished && haveStart_ && readFinish(value) &&
        std::bit_cast<std::uint32_t>(value) != startBits_) {
        finishSample = static_cast<std::int32_t>(run_.samples());
        runFinished(value);
    }
    if (!parts_.empty())
        if (const SceneObject* first = parts_.front().source.get()) carAt = first->position();
    const bool recording =
        !finished || run_.samples() < static_cast<std::size_t>(finishSample) + kReplayTail;
    if (recording && run_.samples() < kMaxSamples) {
        for (const Part& p : parts_) {
            const SceneObject* o = p.source.get();
            run_.poses.push_back(o ? GhostPose{o->position(), o->rotation()} : GhostPose{});
        }
    }
    placeCopy();
}

void Ghost::runFinished(float speed) {
    finished = true;
    run_.finishSpeed = speed;
    run_.level = engine().activeSceneName();
    run_.car = car_ ? carNumber(car_->name()) : 0;
    run_.step = engine().time().fixedDeltaTime;
    if (haveBest && showGhost) {
        if (SceneObject* panel = FinishPanel.get()) {
            // The panel's own line for it when the interface has one (it moves with the panel),
            // else one made at `speedAt`.
            SceneObject* label = panel->find("Ghost Speed");
            if (!label) {
                label = &engine().createObject("Ghost Speed", panel);
                UiRect& rect = label->addComponent<UiRect>();
                rect.position = speedAt;
                rect.size = {280.0f, 50.0f};
                TextWidget& text = label->addComponent<TextWidget>();
                text.fontSize = 34.0f;
                text.color = {0.7f, 0.9f, 1.0f, 1.0f};
            }
            label->setShown(true);
            if (TextWidget* text = label->getComponent<TextWidget>())
                text->text = "GHOST " + formatF0(bestSpeed) + " km/h";
        }
    }
    if (keepNoBest_ || (haveBest && speed <= bestSpeed)) return;
    DataFolder* folder = dataFolder(engine());
    if (!folder || run_.samples() == 0) return;
    std::string error;
    if (folder->write(fileFor(run_.level), writeGhostTrack(run_), error))
        engine().log().info("ghost: the best run of " + run_.level + " is now " + formatF0(speed) +
                            " km/h");
    else
        engine().log().warning("ghost: the best run could not be kept: " + error);
}

// The two objects are opposites: GhostOn is shown while the ghost is off, GhostOff while it is on.
void Ghost::showSwitch() {
    if (SceneObject* on = GhostOn.get()) on->setShown(!showGhost);
    if (SceneObject* off = GhostOff.get()) off->setShown(showGhost);
}

void Ghost::saveSwitch() {
    PlayerSwitches::of(engine()).set(PlayerSwitch::Ghost, showGhost);
}

void Ghost::ShowGhost() {
    showGhost = true;
    saveSwitch();
    // Needed when the level began with the ghost off, as no copy was made then. If there is one,
    // this call returns at once and the next line shows it again.
    buildCopy();
    if (SceneObject* root = ghostCar_.get()) root->setShown(true);
}

void Ghost::HideGhost() {
    showGhost = false;
    saveSwitch();
    // The copy is hidden, not destroyed. placeCopy keeps moving it meanwhile, so it reappears at
    // the right place.
    if (SceneObject* root = ghostCar_.get()) root->setShown(false);
}

void Ghost::describe(TypeBuilder<Ghost>& t) {
    t.field("carTag", &Ghost::carTag)
        .field("startType", &Ghost::startType)
        .field("startField", &Ghost::startField)
        .field("controllerType", &Ghost::controllerType)
        .field("finishField", &Ghost::finishField)
        .field("alpha", &Ghost::alpha)
        .field("nearFade", &Ghost::nearFade)
        .field("GhostOn", &Ghost::GhostOn)
        .field("GhostOff", &Ghost::GhostOff)
        .field("FinishPanel", &Ghost::FinishPanel)
        .field("speedAt", &Ghost::speedAt)
        .field("showGhost", &Ghost::showGhost)
        .field("started", &Ghost::started)
        .field("finished", &Ghost::finished)
        .field("step", &Ghost::step)
        .field("haveBest", &Ghost::haveBest)
        .field("bestSpeed", &Ghost::bestSpeed)
        .field("ghostAt", &Ghost::ghostAt)
        .field("carAt", &Ghost::carAt)
        .field("fade", &Ghost::fade)
        .field("finishSample", &Ghost::finishSample)
        .field("replayHold", &Ghost::replayHold)
        .op("ShowGhost", &Ghost::ShowGhost)
        .op("HideGhost", &Ghost::HideGhost);
}

}  // namespace ts
