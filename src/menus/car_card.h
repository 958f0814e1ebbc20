#pragma once
// A garage car's showroom card, kept in the car's own file.
//
// CarCard sits on the root of the car's template (assets/Cars/CarN.json), beside its body,
// wheels and drivetrain: the card's title, the figures it shows and which of the car's meshes
// gives the title its colour. It does nothing on the car.
//
// ShowroomCard sits on a showroom page ("Canvas/Garage/CarK") and, the first time the page is
// shown, writes the card of its car, read from the template's file, into the page's texts
// (a level's start reads no car file for the garage: most players never open it). Nothing else
// holds a card's text, so editing a car's file changes its card at the next scene load.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

class EngineContext;

struct CarCard : Component {
    std::string name;   // the card's title ("CAR 3")
    std::string paint;  // path below the car's root of the mesh whose colour the title takes
                        // ("Chassis/Body"); empty: white
    std::vector<std::string> figures;  // what the card says of the car, in order, on one line
    static void describe(TypeBuilder<CarCard>& t);
};

// What a showroom page shows of one car.
struct CarCardText {
    std::string name;
    glm::vec4 color{1.0f};  // the title's colour: the car's paint
    std::string figures;    // the figures on one line
};

// The card of the car template at resource `path`, read from its file. Each fault is an asset
// error naming the file and the JSON path: no file or no CarCard gives nullopt, an unreadable
// field is left out, and a paint that names no mesh leaves the title white.
std::optional<CarCardText> readCarCard(EngineContext& engine, std::string_view path);

class ShowroomCard : public Component {
  public:
    TemplateRef car;         // the car template whose card the page shows
    Ref<SceneObject> Name;   // the text of the card's title, drawn in the car's paint
    Ref<SceneObject> Stats;  // the text of its figures

    // The first time the page becomes active, before it is drawn.
    void onEnable() override;
    static void describe(TypeBuilder<ShowroomCard>& t);

  private:
    bool written_ = false;  // the card was read (once per scene load: its faults are told once)
};

}  // namespace ts
