#include "menus/car_card.h"

#include "platform/engine.h"
#include "platform/widgets.h"

namespace ts {

namespace {

constexpr std::string_view kFigureGap = "   ";  // between two figures on the card's line

// The CarCard component of a template's root and its JSON pointer; nullptr when it has none.
const Json* cardOf(const Json& tree, std::string& pointer) {
    const auto comps = tree.is_object() ? tree.find("components") : tree.end();
    if (comps == tree.end() || !comps->is_array()) return nullptr;
    for (std::size_t i = 0; i < comps->size(); ++i) {
        const Json& c = (*comps)[i];
        const auto type = c.is_object() ? c.find("type") : c.end();
        if (type != c.end() && *type == "CarCard") {
            pointer = "/components/" + std::to_string(i);
            return &c;
        }
    }
    return nullptr;
}

// The object at `path` ("Chassis/Body", "." or empty for the root) below a template's root.
const Json* objectAt(const Json& root, std::string_view path) {
    const Json* at = &root;
    while (!path.empty() && path != ".") {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const auto children = at->find("children");
        if (children == at->end() || !children->is_array()) return nullptr;
        const Json* found = nullptr;
        for (const Json& child : *children)
            if (child.is_object() && child.value("name", "") == name) {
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
    const auto comps = object ? object->find("components") : root.end();
    if (!object || comps == object->end() || !comps->is_array())
        return err = "names no mesh of the car", false;
    for (const Json& c : *comps) {
        if (!c.is_object() || c.value("type", "") != "MeshRenderer") continue;
        const auto given = c.find("color");
        if (given == c.end()) return color = glm::vec4(1.0f), true;  // the mesh's default
        FieldContext ctx{engine, nullptr, {}};
        return FieldCodec<glm::vec4>::read(*given, color, ctx, err);
    }
    return err = "names no mesh of the car", false;
}

}  // namespace

void CarCard::describe(TypeBuilder<CarCard>& t) {
    t.field("name", &CarCard::name)
        .field("paint", &CarCard::paint)
        .field("figures", &CarCard::figures);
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
            {"/components: no CarCard (the name and figures of the car's showroom card)"});
        return std::nullopt;
    }
    // The card's fields go through CarCard's own field table, as when the car is spawned.
    std::vector<std::string> errors;
    CarCard card;
    const TypeInfo* info = engine.types().find("CarCard");
    FieldContext ctx{engine, nullptr, {}};
    for (auto it = json->begin(); it != json->end(); ++it) {
        if (it.key() == "type" || it.key() == "enabled") continue;
        const FieldInfo* field = info ? info->field(it.key()) : nullptr;
        if (!field) {
            errors.push_back(at + "/" + it.key() +
                             ": unknown field of CarCard (see its field table)");
            continue;
        }
        ctx.pointer.clear();
        std::string err;
        if (!field->read(card, it.value(), ctx, err))
            errors.push_back(at + "/" + it.key() + ctx.pointer + ": " + err);
    }
    CarCardText text;
    text.name = card.name;
    for (std::size_t i = 0; i < card.figures.size(); ++i) {
        if (i) text.figures += kFigureGap;
        text.figures += card.figures[i];
    }
    std::string err;
    if (!card.paint.empty() && !paintAt(engine, *tree, card.paint, text.color, err)) {
        errors.push_back(at + "/paint: \"" + card.paint + "\" " + err);
        text.color = glm::vec4(1.0f);
    }
    if (!errors.empty()) resources.reportFileErrors(path, ".json", errors);
    return text;
}

void ShowroomCard::describe(TypeBuilder<ShowroomCard>& t) {
    t.field("car", &ShowroomCard::car)
        .field("Name", &ShowroomCard::Name)
        .field("Stats", &ShowroomCard::Stats);
}

void ShowroomCard::onEnable() {
    if (written_ || car.empty()) return;
    written_ = true;
    const std::optional<CarCardText> card = readCarCard(engine(), car.path);
    if (!card) return;
    if (TextWidget* title = Name ? Name->getComponent<TextWidget>() : nullptr) {
        title->text = card->name;
        title->color = card->color;
    }
    if (TextWidget* figures = Stats ? Stats->getComponent<TextWidget>() : nullptr)
        figures->text = card->figures;
}

}  // namespace ts
