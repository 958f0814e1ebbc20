// A showroom page writes its car's card, read from the car's own template file: the title in the
// paint of the mesh the card names, the figures on one line; and every fault in a card is one
// asset error naming the file and where in it, with the page showing what could be read.
#include "menus/car_card.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "flow/levels.h"
#include "menus/register_menu_types.h"
#include "platform/engine_fixture.h"

namespace ts {
namespace {

using nlohmann::json;

// A car template with a painted body, a second mesh without a colour, and `card` (null: none)
// as the last component of its root.
json carTemplate(const json& card) {
    json comps = json::array({{{"type", "Recorder"}}});
    if (!card.is_null()) comps.push_back(card);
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
    return {{"type", "CarCard"},
            {"name", "CAR 3"},
            {"paint", "Chassis/Body"},
            {"figures", {"TOP SPEED 280 KM/H", "AWD  5 GEARS  1200 KG"}}};
}

class CarCardTest : public ts::testing::EngineTest {
  protected:
    // No levels: the cards need none.
    CarCardTest() { registerMenuTypes(engine_->types(), LevelTable{}); }

    // A showroom page for the template "Cars/Car3", with its two texts as they are authored.
    void showPage(const json& templateJson) {
        writeAsset("Cars/Car3.json", templateJson.dump(2));
        const json page = {
            {"name", "Car3"},
            {"components",
             {{{"type", "ShowroomCard"},
               {"car", "Cars/Car3"},
               {"Name", "Name"},
               {"Stats", "Stats"}}}},
            {"children",
             {{{"name", "Name"}, {"components", {{{"type", "TextWidget"}, {"text", ""}}}}},
              {{"name", "Stats"}, {"components", {{{"type", "TextWidget"}, {"text", ""}}}}}}}};
        page_ = engine_->instantiateTree(page, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
        ASSERT_NE(page_, nullptr);
    }
    const TextWidget& text(const std::string& name) {
        return *page_->find(name)->getComponent<TextWidget>();
    }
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

    SceneObject* page_ = nullptr;
};

TEST_F(CarCardTest, ThePageShowsTheCardOfTheCarsFileInTheBodysPaint) {
    showPage(carTemplate(goodCard()));
    EXPECT_EQ(text("Name").text, "CAR 3");
    EXPECT_EQ(text("Name").color, glm::vec4(0.1f, 0.35f, 0.85f, 1.0f));
    EXPECT_EQ(text("Stats").text, "TOP SPEED 280 KM/H   AWD  5 GEARS  1200 KG");
    EXPECT_TRUE(errors().empty());
}

// Faults in the file, each with what the page still shows and the place the error names.
struct CardFault {
    const char* what;
    std::function<void(json&)> edit;  // applied to the good template
    const char* name;                 // the title shown
    glm::vec4 color;                  // its colour
    const char* figures;              // the figures shown
    const char* place;                // in the error, "" for none
};

void PrintTo(const CardFault& c, std::ostream* os) {
    *os << c.what;
}

const glm::vec4 kBlue(0.1f, 0.35f, 0.85f, 1.0f);
const glm::vec4 kWhite(1.0f);

class CarCardFaultTest : public CarCardTest, public ::testing::WithParamInterface<CardFault> {};

TEST_P(CarCardFaultTest, EachFaultIsOneErrorNamingTheFileAndThePageShowsTheRest) {
    const CardFault& c = GetParam();
    json t = carTemplate(goodCard());
    c.edit(t);
    showPage(t);
    EXPECT_EQ(text("Name").text, c.name);
    EXPECT_EQ(text("Name").color, c.color);
    EXPECT_EQ(text("Stats").text, c.figures);
    const auto lines = errors();
    if (std::string(c.place).empty()) {
        EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
    } else {
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_NE(lines[0].find(c.place), std::string::npos) << lines[0];
    }
}

json& card(json& t) {
    return t["components"][1];
}

INSTANTIATE_TEST_SUITE_P(
    Files, CarCardFaultTest,
    ::testing::Values(
        CardFault{"no card", [](json& t) { t["components"].erase(1); }, "", kWhite, "",
                  "/components: no CarCard"},
        CardFault{"a misspelt field", [](json& t) { card(t)["figure"] = card(t)["figures"]; },
                  "CAR 3", kBlue, "TOP SPEED 280 KM/H   AWD  5 GEARS  1200 KG",
                  "/components/1/figure: unknown field of CarCard"},
        CardFault{"a figure that is no text", [](json& t) { card(t)["figures"][1] = 5; }, "CAR 3",
                  kBlue, "", "/components/1/figures/1: expected a string"},
        CardFault{"a paint naming no object", [](json& t) { card(t)["paint"] = "Chassis/Bodie"; },
                  "CAR 3", kWhite, "TOP SPEED 280 KM/H   AWD  5 GEARS  1200 KG",
                  "/components/1/paint: \"Chassis/Bodie\" names no mesh"},
        CardFault{"a paint naming an object without a mesh",
                  [](json& t) { card(t)["paint"] = "COM"; }, "CAR 3", kWhite,
                  "TOP SPEED 280 KM/H   AWD  5 GEARS  1200 KG", "/components/1/paint: \"COM\""},
        CardFault{"a paint naming a mesh of its default colour",
                  [](json& t) { card(t)["paint"] = "Chassis/Trim"; }, "CAR 3", kWhite,
                  "TOP SPEED 280 KM/H   AWD  5 GEARS  1200 KG", ""},
        CardFault{"no paint", [](json& t) { card(t).erase("paint"); }, "CAR 3", kWhite,
                  "TOP SPEED 280 KM/H   AWD  5 GEARS  1200 KG", ""}),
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
    card(t)["figures"] = 7;
    writeAsset("Cars/Car3.json", t.dump(2));
    const json page = {
        {"name", "Car3"},
        {"shown", false},
        {"components",
         {{{"type", "ShowroomCard"}, {"car", "Cars/Car3"}, {"Name", "Name"}, {"Stats", "Stats"}}}},
        {"children",
         {{{"name", "Name"}, {"components", {{{"type", "TextWidget"}}}}},
          {{"name", "Stats"}, {"components", {{{"type", "TextWidget"}}}}}}}};
    page_ = engine_->instantiateTree(page, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    ASSERT_NE(page_, nullptr);
    frames(2);
    EXPECT_TRUE(errors().empty()) << "read while hidden";
    EXPECT_EQ(text("Name").text, "");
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
