// A showroom page writes its car's card from the car's own template file: the title in the paint
// of the mesh the card names (lifted until it reads), the kind, drivetrain, gears and mass from
// the car's own data, and speed figures only from a measured run of the car on the player's
// level with the player's upgrades, never from its top speed; the garage's tuning button shows
// on the driven car's page only; and every fault in a card is one asset error naming the file
// and where in it, with the page showing what could be read.
//
// Index of this file:
// - The fixture: a car template, its card, a measurer that answers as told, a showroom page
// - The title and the facts; a dark paint lifted until it reads
// - The figures from a measured run; the tuning button on the driven car's page
// - Faults in a card's file, a page read only when first shown, a malformed file
#include "menus/car_card.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "flow/levels.h"
#include "menus/register_menu_types.h"
#include "platform/engine_fixture.h"
#include "platform/store/key_value_store.h"

namespace ts {
namespace {

using nlohmann::json;

// A car template with a painted body, a second mesh without a colour, `card` (null: none) as its
// root's second component, and a drivetrain and body whose facts the card shows (a top speed
// too, which it must not).
json carTemplate(const json& card) {
    json comps = json::array({{{"type", "Recorder"}}});
    if (!card.is_null()) comps.push_back(card);
    comps.push_back({{"type", "VTX_CarControllerV3"},
                     {"_wheelTypeChoise", "AWD"},
                     {"totalGears", 5},
                     {"maxspeed", 400}});
    comps.push_back({{"type", "RigidBody"}, {"mass", 1240}});
    return {
        {"name", "Car3"},
        {"components", comps},
        {"children",
         {{{"name", "Chassis"},
           {"children",
            {{{"name", "Body"},
              {"components",
               {{{"type", "MeshRenderer"}, {"mesh", "carBody"}, {"color", {0.1, 0.35, 0.85, 1}}}}}},
             {{"name", "Trim"}, {"components", {{{"type", "MeshRenderer"}, {"mesh", "box"}}}}}}}},
          {{"name", "COM"}}}}};
}

json goodCard() {
    return {{"type", "CarCard"}, {"name", "CAR 3"}, {"kind", "SALOON"}, {"paint", "Chassis/Body"}};
}

json& card(json& t) {
    return t["components"][1];
}

const std::string kFacts = "SALOON \u00b7 AWD \u00b7 5 GEARS \u00b7 1240 KG";
const glm::vec4 kBlue(0.1f, 0.35f, 0.85f, 1.0f);
const glm::vec4 kWhite(1.0f);

// Answers the cards' questions as a test sets it, and notes each question.
class FakeMeasurer : public RunMeasurer {
  public:
    std::optional<RunAnswer> reply;
    std::vector<RunQuestion> asked;
    std::optional<RunAnswer> answer(const RunQuestion& q) override {
        asked.push_back(q);
        return reply;
    }
    int waiting() const override { return reply ? 0 : 3; }
};

class CarCardTest : public ts::testing::EngineTest {
  protected:
    // No levels: the cards need none to show their car.
    CarCardTest() { registerMenuTypes(engine_->types(), LevelTable{}); }

    // A showroom page for the template `file` ("Cars/Car3"), with its texts as they are
    // authored, beside the garage's tuning button.
    void showPage(const json& templateJson, bool shown = true,
                  const std::string& file = "Cars/Car3") {
        writeAsset(file + ".json", templateJson.dump(2));
        const json garage = {
            {"name", "Garage"},
            {"children",
             {{{"name", "Tune"}, {"components", {{{"type", "Button"}, {"label", "TUNING"}}}}},
              {{"name", "Car3"},
               {"shown", shown},
               {"components",
                {{{"type", "ShowroomCard"},
                  {"car", file},
                  {"Name", "Car3/Name"},
                  {"Facts", "Car3/Facts"},
                  {"Stats", "Car3/Stats"},
                  {"Tune", "Tune"}}}},
               {"children",
                {{{"name", "Name"}, {"components", {{{"type", "TextWidget"}, {"text", "?"}}}}},
                 {{"name", "Facts"}, {"components", {{{"type", "TextWidget"}, {"text", "?"}}}}},
                 {{"name", "Stats"},
                  {"components", {{{"type", "TextWidget"}, {"text", "?"}}}}}}}}}}};
        garage_ = engine_->instantiateTree(garage, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
        ASSERT_NE(garage_, nullptr);
        page_ = garage_->find("Car3");
    }
    const TextWidget& text(const std::string& name) {
        return *page_->find(name)->getComponent<TextWidget>();
    }
    bool tuneShown() { return garage_->find("Tune")->activeInHierarchy(); }
    // The error lines, each of which must name the car's file.
    std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (const LogLine& l : engine_->log().takeCaptured())
            if (l.level == LogLevel::Error) {
                EXPECT_NE(l.text.find("Cars/Car3.json"), std::string::npos) << l.text;
                out.push_back(l.text);
            }
        return out;
    }
    // The ladder's first level as the active scene, so the card has a level to ask about.
    void onLevel1() {
        writeAsset("Config/Levels.json",
                   R"({"levels": [{"scene": "Level1", "unlockKey": null, "nextButtonTag": null,
                       "finishTag": "Finish1", "fastPass": 210, "course": {}}]})");
        writeAsset("Scenes/Level1.json", R"({"objects": []})");
        ASSERT_TRUE(engine_->loadSceneNow("Level1"));
    }

    SceneObject* garage_ = nullptr;
    SceneObject* page_ = nullptr;
};

TEST_F(CarCardTest, ThePageShowsItsCarsTitleInAReadablePaintAndTheFactsOfItsData) {
    showPage(carTemplate(goodCard()));
    EXPECT_EQ(text("Name").text, "CAR 3");
    EXPECT_EQ(text("Name").color, readableTitleColour(kBlue));
    EXPECT_EQ(text("Facts").text, kFacts);
    // Outside a level, or with nothing to measure it, the card claims no figure at all.
    EXPECT_EQ(text("Stats").text, "");
    EXPECT_TRUE(errors().empty());

    // The facts are the car's: a change of drivetrain, gears or mass in its file is on the card.
    json t = carTemplate(goodCard());
    t["components"][2]["_wheelTypeChoise"] = "RWD";
    t["components"][2]["totalGears"] = 7;
    t["components"][3]["mass"] = 760.4;
    showPage(t, true, "Cars/Other");
    EXPECT_EQ(text("Facts").text, "SALOON \u00b7 RWD \u00b7 7 GEARS \u00b7 760 KG");
}

// A title keeps its paint's hue; a paint too dark to read on the garage's navy is lifted towards
// white until it reads, and a light one is left as it is.
TEST(CarCardTitle, ADarkPaintIsLiftedUntilItReadsAndALightOneIsLeft) {
    auto brightness = [](const glm::vec4& c) {
        return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    };
    for (const glm::vec4 paint :
         {glm::vec4(0.15f, 0.15f, 0.18f, 1), glm::vec4(0.55f, 0.15f, 0.75f, 1),
          glm::vec4(0.78f, 0.1f, 0.08f, 1)}) {
        const glm::vec4 title = readableTitleColour(paint);
        EXPECT_GE(brightness(title), 0.35f - 1e-4f);
        // The same hue: the channels keep their order.
        EXPECT_EQ(paint.r > paint.b, title.r > title.b);
        EXPECT_EQ(paint.g > paint.b, title.g > title.b);
    }
    const glm::vec4 light(0.95f, 0.8f, 0.1f, 1.0f);
    EXPECT_EQ(readableTitleColour(light), light);
}

// The figures are a measured run's, asked for the car on the player's level with the player's
// upgrades and the car's saved tuning: while it is measured the card says so, then it shows the
// answer, and never the car's top speed.
TEST_F(CarCardTest, TheFiguresComeFromAMeasuredRunNeverFromTheTopSpeed) {
    onLevel1();
    auto& measured = engine_->addSystem<FakeMeasurer>();
    KeyValueStore& store = engine_->store();
    store.setInt("EngineLevel", 4);
    store.setInt("BoostLevel", 2);
    store.setInt("EarningsLevel", 9);
    store.setFloat("Car3_FrontCamber", -1.5f);
    store.setFloat("Car2_RearCamber", 3.0f);  // another car's
    showPage(carTemplate(goodCard()));
    EXPECT_EQ(text("Stats").text, "MEASURING ITS RUN ON LEVEL 1 (3 RUNS TO GO)");
    ASSERT_FALSE(measured.asked.empty());
    const RunQuestion& q = measured.asked.back();
    EXPECT_EQ(q.car, 3);
    EXPECT_EQ(q.level, "Level1");
    EXPECT_EQ(q.engine, 4);
    EXPECT_EQ(q.boost, 2);
    EXPECT_EQ(q.earnings, 0) << "earnings change the reward, not the run";
    EXPECT_EQ(q.tuning, (RunTuning{-1.5f, std::nullopt, std::nullopt, std::nullopt}));

    struct Case {
        RunAnswer answer;
        const char* shown;
    };
    RunAnswer finished;
    finished.finished = true;
    finished.finishKmh = 247.4f;
    finished.zeroTo100Seconds = 3.26f;
    RunAnswer slow = finished;
    slow.finished = false;
    slow.zeroTo100Seconds = std::nanf("");
    RunAnswer broken;
    broken.error = "cannot load scene";
    // The answer comes while the page is up (a frame later), or is there when it shows again.
    bool first = true;
    for (const Case& c :
         {Case{finished, "FINISHES LEVEL 1 AT 247 KM/H   0-100 KM/H IN 3.3 S"},
          Case{slow, "NO FINISH ON LEVEL 1"}, Case{broken, "THIS RUN COULD NOT BE MEASURED"}}) {
        measured.reply = c.answer;
        const std::size_t asks = measured.asked.size();
        if (first) {
            frames(1);
        } else {
            // Shown again, the page asks again: the upgrades may have changed since.
            page_->setShown(false);
            page_->setShown(true);
        }
        first = false;
        EXPECT_EQ(measured.asked.size(), asks + 1);
        EXPECT_EQ(text("Stats").text, c.shown);
        EXPECT_EQ(text("Stats").text.find("400"), std::string::npos) << "the top speed";
    }
    // Answered, the page stops asking.
    const std::size_t asks = measured.asked.size();
    frames(3);
    EXPECT_EQ(measured.asked.size(), asks);
}

// The tuning panel tunes the car being driven, so its button shows on that car's page only.
TEST_F(CarCardTest, TheTuningButtonShowsOnTheDrivenCarsPageOnly) {
    showPage(carTemplate(goodCard()));
    EXPECT_FALSE(tuneShown()) << "no car is driven";
    SceneObject& other = engine_->createObject("Car1");
    other.setTag("Player");
    page_->setShown(false);
    page_->setShown(true);
    EXPECT_FALSE(tuneShown()) << "car 1 is driven, this is car 3's page";
    other.setTag("Untagged");
    engine_->createObject("Car3").setTag("Player");
    page_->setShown(false);
    page_->setShown(true);
    EXPECT_TRUE(tuneShown());
}

// Faults in the file, each with what the page still shows and the place the error names.
struct CardFault {
    const char* what;
    std::function<void(json&)> edit;  // applied to the good template
    const char* name;                 // the title shown
    glm::vec4 color;                  // its paint, before it is lifted to read
    std::string facts;                // the facts shown
    const char* place;                // in the error, "" for none
};

void PrintTo(const CardFault& c, std::ostream* os) {
    *os << c.what;
}

class CarCardFaultTest : public CarCardTest, public ::testing::WithParamInterface<CardFault> {};

TEST_P(CarCardFaultTest, EachFaultIsOneErrorNamingTheFileAndThePageShowsTheRest) {
    const CardFault& c = GetParam();
    json t = carTemplate(goodCard());
    c.edit(t);
    showPage(t);
    EXPECT_EQ(text("Name").text, c.name);
    EXPECT_EQ(text("Name").color,
              std::string(c.name).empty() ? kWhite : readableTitleColour(c.color));
    EXPECT_EQ(text("Facts").text, c.facts);
    const auto lines = errors();
    if (std::string(c.place).empty()) {
        EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
    } else {
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_NE(lines[0].find(c.place), std::string::npos) << lines[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CarCardFaultTest,
    ::testing::Values(
        CardFault{"no card", [](json& t) { t["components"].erase(1); }, "?", kWhite, "?",
                  "/components: no CarCard"},
        CardFault{"a misspelt field", [](json& t) { card(t)["kinds"] = card(t)["kind"]; }, "CAR 3",
                  kBlue, kFacts, "/components/1/kinds: unknown field of CarCard"},
        CardFault{"a kind that is no text", [](json& t) { card(t)["kind"] = 5; }, "CAR 3", kBlue,
                  "AWD \u00b7 5 GEARS \u00b7 1240 KG", "/components/1/kind: expected a string"},
        CardFault{"a paint naming no object", [](json& t) { card(t)["paint"] = "Chassis/Bodie"; },
                  "CAR 3", kWhite, kFacts, "/components/1/paint: \"Chassis/Bodie\" names no mesh"},
        CardFault{"a paint naming an object without a mesh",
                  [](json& t) { card(t)["paint"] = "COM"; }, "CAR 3", kWhite, kFacts,
                  "/components/1/paint: \"COM\""},
        CardFault{"a paint naming a mesh of its default colour",
                  [](json& t) { card(t)["paint"] = "Chassis/Trim"; }, "CAR 3", kWhite, kFacts, ""},
        CardFault{"no paint", [](json& t) { card(t).erase("paint"); }, "CAR 3", kWhite, kFacts, ""},
        CardFault{"no drivetrain or body",
                  [](json& t) {
                      t["components"].erase(3);
                      t["components"].erase(2);
                  },
                  "CAR 3", kBlue, "SALOON", ""}),
    [](const ::testing::TestParamInfo<CardFault>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

// A page reads its car's file only when it is first shown: a hidden page costs a level's start
// nothing, and a fault in its file is told when the player comes to it.
TEST_F(CarCardTest, AHiddenPageReadsItsCarOnlyWhenFirstShown) {
    json t = carTemplate(goodCard());
    card(t)["kind"] = 7;
    showPage(t, false);
    frames(2);
    EXPECT_TRUE(errors().empty()) << "read while hidden";
    EXPECT_EQ(text("Name").text, "?");
    page_->setShown(true);
    EXPECT_EQ(text("Name").text, "CAR 3") << "written as the page shows, before it is drawn";
    EXPECT_EQ(errors().size(), 1u);
    page_->setShown(false);
    page_->setShown(true);
    EXPECT_TRUE(errors().empty()) << "a fault is told once";
}

// A page whose car file is not valid JSON keeps its authored texts; the error names the file and
// its line.
TEST_F(CarCardTest, AMalformedCarFileLeavesThePageAsAuthored) {
    writeAsset("Cars/Car3.json", "{\n  \"name\": \"Car3\",\n  \"components\": [\n");
    const json page = {
        {"name", "Car3"},
        {"components",
         {{{"type", "ShowroomCard"}, {"car", "Cars/Car3"}, {"Name", "Name"}, {"Stats", "Stats"}}}},
        {"children",
         {{{"name", "Name"}, {"components", {{{"type", "TextWidget"}, {"text", "?"}}}}},
          {{"name", "Stats"}, {"components", {{{"type", "TextWidget"}}}}}}}};
    page_ = engine_->instantiateTree(page, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    ASSERT_NE(page_, nullptr);
    EXPECT_EQ(text("Name").text, "?");
    const auto lines = errors();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(":4"), std::string::npos)
        << "the line the file breaks off: " << lines[0];
}

}  // namespace
}  // namespace ts
