/*
 * Turns a car's template JSON into card text and the player's stored progress into a question for
 * the run measurer, then writes both onto a showroom page. The template is read on the first
 * showing and its result kept in card_, which the later steps use for the car's number. The run
 * question is built afresh on each ask, because upgrades and tuning can change in between. An
 * answer that is not there yet is polled for frame by frame until it arrives.
 */
#include "menus/car_card.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/format.h"
#include "flow/levels.h"
#include "game/car_selector.h"
#include "menus/tuning.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"

namespace ts {

namespace {

constexpr std::string_view kDot = " \u00b7 ";  // between two facts on the card's line
constexpr std::string_view kGap = "   ";       // between two measured figures

// The CarCard component of a template's root and its JSON pointer; nullptr when it has none.
const Json* cardOf(const Json& tree, std::string& pointer) {
    const auto comps = tree.is_object() ? tree.find("components") : tree.end();
    if (comps == tree.end() || !comps->is_array()) return nullptr;
    for (std::size_t i = 0; i < comps->size(); ++i) {
        const Json& c = (*comps)[i];
        const auto type = c.is_object() ? c.find("type") : c.end();
        if (type != c.end() && *type == "CarCard") {
            // The index goes into the pointer so that an error can name the exact spot: a CarCard
            // in third place gives "/components/2".
            pointer = "/components/" + std::to_string(i);
            return &c;
        }
    }
    return nullptr;
}

// The object at `path` ("Chassis/Body", "." or empty for the root) below a template's root.
const Json* objectAt(const Json& root, std::string_view path) {
    const Json* at = &root;
    // Each round takes one name off the front of the path: "Chassis/Body" finds Chassis among the
    // root's children, then Body among those of Chassis. Without a slash the rest becomes empty,
    // which ends the loop after this name.
    while (!path.empty() && path != ".") {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const auto children = at->find("children");
        if (children == at->end() || !children->is_array()) return nullptr;
        const Json* found = nullptr;
        for (const Json& child : *children)
            if (child.is_object() && child.value("name", "") == name) {
                // Of siblings with the same name the first one wins.
                found = &child;
                break;
            }
        if (!found) return nullptr;
        at = found;
    }
    return at;
}

// The colour of the mesh on the object at `path`; false when no mesh is there or its colour is
// unreadable.
bool paintAt(EngineContext& engine, const Json& root, std::string_view path, glm::vec4& color,
             std::string& err) {
    const Json* object = objectAt(root, path);
    // Without an object, comps is a mere placeholder from the root. The next test must check
    // object first, since iterators of different JSON values may not be compared.
    const auto comps = object ? object->find("components") : root.end();
    if (!object || comps == object->end() || !comps->is_array())
        return err = "names no mesh of the car", false;
    for (const Json& c : *comps) {
        // The first MeshRenderer decides: the function returns from it whether its colour is
        // absent, readable or not.
        if (!c.is_object() || c.value("type", "") != "MeshRenderer") continue;
        const auto given = c.find("color");
        if (given == c.end()) return color = glm::vec4(1.0f), true;  // the mesh's default
        FieldContext ctx{engine, nullptr, {}};
        return FieldCodec<glm::vec4>::read(*given, color, ctx, err);
    }
    return err = "names no mesh of the car", false;
}

// The root component of `type` in a template, or nullptr.
const Json* rootComponent(const Json& tree, std::string_view type) {
    const auto comps = tree.is_object() ? tree.find("components") : tree.end();
    if (comps == tree.end() || !comps->is_array()) return nullptr;
    for (const Json& c : *comps)
        if (c.is_object() && c.value("type", "") == type) return &c;
    return nullptr;
}

// The car's driving facts as its own data holds them: the drivetrain and gear count of its
// controller, the mass of its body. A fact the file does not give is left out.
std::string drivingFacts(const Json& tree, const std::string& kind) {
    std::string out = kind;
    auto add = [&out](const std::string& fact) {
        // The separator goes in only after earlier text, so an empty kind or a missing fact leaves
        // no stray dot at the start or in the middle.
        if (!out.empty()) out += kDot;
        out += fact;
    };
    if (const Json* c = rootComponent(tree, "VTX_CarControllerV3")) {
        if (const auto d = c->find("_wheelTypeChoise"); d != c->end() && d->is_string())
            add(d->get<std::string>());
        if (const auto g = c->find("totalGears"); g != c->end() && g->is_number_integer())
            add(std::to_string(g->get<int>()) + " GEARS");
    }
    if (const Json* b = rootComponent(tree, "RigidBody"))
        if (const auto m = b->find("mass"); m != b->end() && m->is_number())
            add(formatF0(m->get<float>()) + " KG");
    return out;
}

}  // namespace

int carNumberOf(std::string_view name) {
    if (name.size() < 4 || name.substr(0, 3) != "Car") return 0;
    int n = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        // The limit is tested before n grows, so n is at most 100000 when multiplied and cannot
        // exceed 1000009, far inside int. A name with still more digits, or with any other
        // character after "Car", counts as having no number.
        if (name[i] < '0' || name[i] > '9' || n > 100000) return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

void CarCard::describe(TypeBuilder<CarCard>& t) {
    t.field("name", &CarCard::name).field("kind", &CarCard::kind).field("paint", &CarCard::paint);
}

glm::vec4 readableTitleColour(const glm::vec4& paint) {
    // Brightness as the eye weighs the channels; below this a title is hard to read on the
    // garage's navy panel.
    constexpr float kReadable = 0.35f;
    // Clamping keeps the brightness between 0 and 1, and the division below is reached only under
    // 0.35, so its divisor stays above 0.65.
    const glm::vec3 c = glm::clamp(glm::vec3(paint), 0.0f, 1.0f);
    const float lum = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    if (lum >= kReadable) return glm::vec4(c, 1.0f);
    // Mixing in a share t of white raises the brightness to lum + (1 - lum) * t, and this t makes
    // that exactly kReadable. Pure blue has 0.0722, so t is about 0.30 and the title becomes
    // roughly (0.30, 0.30, 1.0), still recognisably blue.
    const float t = (kReadable - lum) / (1.0f - lum);
    return glm::vec4(c + (glm::vec3(1.0f) - c) * t, 1.0f);
}

std::optional<RunQuestion> playerRun(EngineContext& engine, int car) {
    const LevelTable& ladder = levelTable(engine);
    const int level = ladder.levelOfScene(engine.activeSceneName());
    // Car number 0 is what carNumberOf returns for an unusable name, so such a car gets no
    // question.
    if (level <= 0 || car <= 0) return std::nullopt;
    const KeyValueStore& store = engine.store();
    // A damaged count counts as none, and a huge one no higher than the shop could sell.
    auto upgrades = [&store](std::string_view key) {
        return std::clamp(store.getInt(key, 0), 0, 10000);
    };
    RunQuestion q;
    q.car = car;
    // The question identifies the level by its scene name; ask() turns it back into a number for
    // the text.
    q.level = ladder.level(level)->scene;
    q.engine = upgrades("EngineLevel");
    q.boost = upgrades("BoostLevel");
    const std::string name = "Car" + std::to_string(car);
    auto tuned = [&](std::string_view suffix) -> std::optional<float> {
        const std::string key = name + std::string(suffix);
        // A key that was never saved stays nullopt instead of becoming a number, so the question
        // keeps "not tuned" apart from a value tuned to 0. The NaN fallback lets the finite test
        // below turn down unusable entries in the same way.
        if (!store.has(key)) return std::nullopt;
        const float v = store.getFloat(key, std::nanf(""));
        return std::isfinite(v) ? std::optional<float>(v) : std::nullopt;
    };
    q.tuning.frontCamber = tuned(tuningkeys::kFrontCamber);
    q.tuning.rearCamber = tuned(tuningkeys::kRearCamber);
    q.tuning.frontTravel = tuned(tuningkeys::kFrontDistance);
    q.tuning.rearTravel = tuned(tuningkeys::kRearDistance);
    return q;
}

std::string measuredFigures(const RunAnswer& a, int level) {
    if (!a.error.empty()) return "THIS RUN COULD NOT BE MEASURED";
    const std::string on = "LEVEL " + std::to_string(level);
    std::string out = a.finished ? "FINISHES " + on + " AT " + formatF0(a.finishKmh) + " KM/H"
                                 : "NO FINISH ON " + on;
    // Independent of finishing: a run that did not finish can still show its sprint time, and a
    // time that is not finite leaves this part out.
    if (std::isfinite(a.zeroTo100Seconds)) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "0-100 KM/H IN %.1f S",
                      static_cast<double>(a.zeroTo100Seconds));
        out += std::string(kGap) + buf;
    }
    return out;
}

std::optional<CarCardText> readCarCard(EngineContext& engine, std::string_view path) {
    Resources& resources = engine.resources();
    const Json* tree = resources.json(path);  // a missing or malformed file is reported there
    if (!tree) return std::nullopt;
    std::string at;
    const Json* json = cardOf(*tree, at);
    if (!json) {
        resources.reportFileErrors(
            path, ".json",
            {"/components: no CarCard (the name and kind of the car's showroom card)"});
        return std::nullopt;
    }
    // The card's fields go through CarCard's own field table, as when the car is spawned.
    std::vector<std::string> errors;
    CarCard card;
    const TypeInfo* info = engine.types().find("CarCard");
    FieldContext ctx{engine, nullptr, {}};
    for (auto it = json->begin(); it != json->end(); ++it) {
        // These two keys belong to every component rather than to the card's own fields, so they
        // must not be reported as unknown.
        if (it.key() == "type" || it.key() == "enabled") continue;
        const FieldInfo* field = info ? info->field(it.key()) : nullptr;
        if (!field) {
            errors.push_back(at + "/" + it.key() +
                             ": unknown field of CarCard (see its field table)");
            continue;
        }
        // One context serves all the fields, so the pointer is emptied each time; otherwise a
        // location left by one field could end up in the error text of the next.
        ctx.pointer.clear();
        std::string err;
        if (!field->read(card, it.value(), ctx, err))
            errors.push_back(at + "/" + it.key() + ctx.pointer + ": " + err);
    }
    CarCardText text;
    text.name = card.name;
    text.car = carNumberOf(tree->value("name", ""));
    text.facts = drivingFacts(*tree, card.kind);
    std::string err;
    // The paint can be resolved only now, after the loop has filled card.paint. An empty path
    // skips the lookup and keeps the default white.
    if (!card.paint.empty() && !paintAt(engine, *tree, card.paint, text.color, err)) {
        errors.push_back(at + "/paint: \"" + card.paint + "\" " + err);
        // Whatever a failed read may have left in the colour is replaced by white.
        text.color = glm::vec4(1.0f);
    }
    // Reported in one go at the end, so that the field errors and the paint error of a file come
    // together. The text is still returned with whatever could be read.
    if (!errors.empty()) resources.reportFileErrors(path, ".json", errors);
    return text;
}

void ShowroomCard::describe(TypeBuilder<ShowroomCard>& t) {
    t.field("car", &ShowroomCard::car)
        .field("Name", &ShowroomCard::Name)
        .field("Facts", &ShowroomCard::Facts)
        .field("Stats", &ShowroomCard::Stats)
        .field("Tune", &ShowroomCard::Tune);
}

void ShowroomCard::writeFigures(const std::string& text) {
    if (TextWidget* figures = Stats ? Stats->getComponent<TextWidget>() : nullptr)
        figures->text = text;
}

bool ShowroomCard::ask() {
    const std::optional<RunQuestion> q = card_ ? playerRun(engine(), card_->car) : std::nullopt;
    RunMeasurer* measured = runMeasurer(engine());
    // Nothing to measure also counts as done: returning true clears the line and keeps onFrame
    // from asking again on every frame.
    if (!q || !measured) {
        writeFigures("");
        return true;
    }
    const int level = levelTable(engine()).levelOfScene(q->level);
    if (const std::optional<RunAnswer> a = measured->answer(*q)) {
        writeFigures(measuredFigures(*a, level));
        return true;
    }
    const int left = measured->waiting();
    // The count appears only when more than one run is waiting: 3 gives "(3 RUNS TO GO)", while 1
    // gives " ...".
    writeFigures("MEASURING ITS RUN ON LEVEL " + std::to_string(level) +
                 (left > 1 ? " (" + std::to_string(left) + " RUNS TO GO)" : std::string(" ...")));
    return false;
}

void ShowroomCard::onEnable() {
    if (!written_ && !car.empty()) {
        // Set before the read, so a file that fails is not tried again; card_ then stays empty and
        // the code below has to cope with that.
        written_ = true;
        card_ = readCarCard(engine(), car.path);
        if (card_) {
            if (TextWidget* title = Name ? Name->getComponent<TextWidget>() : nullptr) {
                title->text = card_->name;
                title->color = readableTitleColour(card_->color);
            }
            if (TextWidget* facts = Facts ? Facts->getComponent<TextWidget>() : nullptr)
                facts->text = card_->facts;
        }
    }
    if (Tune) {
        // The driven car is matched by object name, the same "CarN" form that carNumberOf reads.
        // Without a card, a number or a tagged player the button is hidden.
        const SceneObject* driven = engine().findWithTag("Player");
        Tune->setShown(card_ && card_->car > 0 && driven &&
                       driven->name() == "Car" + std::to_string(card_->car));
    }
    // Must follow the card read, because the question takes its car number from card_.
    answered_ = ask();
    // The next page's car is likely the next one asked for: measured ahead (off the frame), its
    // card is there when the page turns.
    RunMeasurer* measured = runMeasurer(engine());
    const std::optional<RunQuestion> next =
        card_ && measured ? playerRun(engine(), card_->car + 1) : std::nullopt;
    // Prefetched only if some selector has a template for that number, so the last car's page does
    // not ask for a car that does not exist.
    if (next)
        for (const CarSelector* selector : engine().findComponents<CarSelector>())
            if (const TemplateRef* file = selector->templateFor(next->car); file && !file->empty())
                measured->prefetch(*next);
}

void ShowroomCard::onFrame() {
    if (!answered_) answered_ = ask();
}

}  // namespace ts
