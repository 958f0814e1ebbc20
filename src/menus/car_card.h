#pragma once
// A garage car's showroom card: its title and body kind from the car's own file, its driving
// facts from the car's own data, its speed figures measured.
//
// CarCard sits on the root of the car's template (assets/Cars/CarN.json), beside its body,
// wheels and drivetrain: the card's title, the kind of body it is ("SALOON") and which of the
// car's meshes gives the title its colour. It does nothing on the car.
//
// ShowroomCard sits on a showroom page ("Canvas/Garage/CarK"). The first time the page is shown,
// before it is drawn, it reads the car's file (a level's start reads no car file for the
// garage: most players never open it) and writes the title, in the paint lifted as far as it
// takes to read on the panel, and the facts line: the kind, the drivetrain, the gear count and
// the mass, as the car's controller and body hold them. Nothing on a card is written by hand but
// the title and the kind, so a card cannot promise what the car does not do.
//
// Every time the page is shown it asks the measured runs (menus/measured_runs.h) for the car's
// run on the player's level with the player's upgrades and the car's saved tuning, and writes the
// figures line: the finish speed and the 0-100 km/h time of that run, or that it is being
// measured, until the answer comes. The upgrades change between showings (the shop), so the
// page asks again each time; a question asked before is answered from what is kept.
//
// The page of the car the player drives also shows the garage's tuning button (`Tune`): the
// tuning panel tunes the car being driven, so it opens only from that car's page, never from a
// locked car's or another car's.
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "menus/measured_runs.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

class EngineContext;

struct CarCard : Component {
    std::string name;   // the card's title ("SKYLANE GT")
    std::string kind;   // the kind of body ("SALOON")
    std::string paint;  // path below the car's root of the mesh whose colour the title takes
                        // ("Chassis/Body"); empty: white
    static void describe(TypeBuilder<CarCard>& t);
};

// What a showroom page shows of one car, read from its file.
struct CarCardText {
    std::string name;
    glm::vec4 color{1.0f};  // the title's colour: the car's paint
    int car = 0;            // the car's number, from its root's name ("Car7": 7); 0 unknown
    std::string facts;      // "SALOON · AWD · 6 GEARS · 1650 KG"
};

// The card of the car template at resource `path`, read from its file. Each fault is an asset
// error naming the file and the JSON path: no file or no CarCard gives nullopt, an unreadable
// field is left out, and a paint that names no mesh leaves the title white.
std::optional<CarCardText> readCarCard(EngineContext& engine, std::string_view path);

// A garage car's number from its object's name ("Car7" → 7); 0 for any other name.
int carNumberOf(std::string_view name);

// The colour a title in `paint` is drawn in on the garage's dark panel: the paint, mixed with
// white just enough that it reads (a dark paint on the navy panel would not).
glm::vec4 readableTitleColour(const glm::vec4& paint);

// The car's run as the player would drive it now: on the active level (nullopt in a scene that is
// no level of the ladder), with the upgrades of the progress store and the car's saved tuning.
// The earnings upgrade changes the reward only, so it is left out.
std::optional<RunQuestion> playerRun(EngineContext& engine, int car);

// The figures line of a measured run on level number `level`: "FINISHES LEVEL 2 AT 247 KM/H
// ...  0-100 KM/H IN 3.4 S".
std::string measuredFigures(const RunAnswer& answer, int level);

class ShowroomCard : public Component {
  public:
    TemplateRef car;         // the car template whose card the page shows
    Ref<SceneObject> Name;   // the text of the card's title, drawn in the car's paint
    Ref<SceneObject> Facts;  // the text of its kind, drivetrain, gears and mass
    Ref<SceneObject> Stats;  // the text of its measured figures
    Ref<SceneObject> Tune;   // the garage's tuning button: shown on the driven car's page only

    // Each time the page becomes active, before it is drawn.
    void onEnable() override;
    // While its run is being measured: the answer, once it comes.
    void onFrame() override;
    static void describe(TypeBuilder<ShowroomCard>& t);

  private:
    void writeFigures(const std::string& text);
    bool ask();  // true once the figures are written from an answer

    bool written_ = false;  // the card was read (once per scene load: its faults are told once)
    std::optional<CarCardText> card_;
    bool answered_ = true;
};

}  // namespace ts
