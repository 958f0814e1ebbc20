// docs/adding-content.md followed step by step in a copy of the shipped assets: an eleventh car
// file and a seventh ladder row, the scenes regenerated, and the result played headless; and
// the level generator's refusals of content it cannot build, with nothing written.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/run_process.h"

namespace ts::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The fenced block of the page whose info string is "json <name>" (its lines, unindented).
std::string pageBlock(const std::string& name) {
    std::ifstream page(TS_SOURCE_DIR "/docs/adding-content.md");
    std::string line, block;
    bool inside = false, found = false;
    while (std::getline(page, line)) {
        const std::size_t at = line.find_first_not_of(' ');
        const std::string text = at == std::string::npos ? "" : line.substr(at);
        if (inside) {
            if (text == "```") break;
            block += text + "\n";
        } else if (text == "```json " + name) {
            inside = found = true;
        }
    }
    EXPECT_TRUE(found) << "docs/adding-content.md has no block \"json " << name << "\"";
    return block;
}

Json& childNamed(Json& object, const std::string& name) {
    for (Json& c : object.at("children"))
        if (c.at("name") == name) return c;
    throw std::runtime_error("no child " + name);
}

// The component of `type` among `comps`, or a new one at the end.
Json& componentOf(Json& comps, const std::string& type) {
    for (Json& c : comps)
        if (c.at("type") == type) return c;
    comps.push_back(Json::object());
    return comps.back();
}

class AddingContentTest : public ::testing::Test {
  protected:
    AddingContentTest() {
        std::string d = (fs::temp_directory_path() / "ts_content_XXXXXX").string();
        dir_ = ::mkdtemp(d.data());
        assets_ = dir_ / "assets";
        fs::copy(TS_SOURCE_DIR "/assets", assets_, fs::copy_options::recursive);
    }
    ~AddingContentTest() override { fs::remove_all(dir_); }

    Json read(const std::string& rel) { return Json::parse(std::ifstream(assets_ / rel)); }
    void write(const std::string& rel, const Json& j) {
        std::ofstream(assets_ / rel, std::ios::trunc) << j.dump(2) << "\n";
    }

    // The page's "A car": Car10 copied to Car11, its root renamed, its body and card replaced by
    // the page's blocks.
    void addTheEleventhCar() {
        Json car = read("Cars/Car10.json");
        car["name"] = "Car11";
        Json& body = childNamed(childNamed(car, "Chassis"), "Body");
        componentOf(body["components"], "MeshRenderer") = Json::parse(pageBlock("car-body"));
        componentOf(car["components"], "CarCard") = Json::parse(pageBlock("car-card"));
        write("Cars/Car11.json", car);
    }
    // The page's "A level": the last row's own finish tag, then the new row at the end.
    void addTheSeventhLevel() {
        Json ladder = read("Config/Levels.json");
        ladder["levels"].back().update(Json::parse(pageBlock("last-row")));
        ladder["levels"].push_back(Json::parse(pageBlock("levels-row")));
        write("Config/Levels.json", ladder);
    }

    ProcessResult regenerate() {
        return runProcess({TS_PYTHON, TS_SOURCE_DIR "/scripts/make-level-scenes.py", "--assets",
                           assets_.string()});
    }

    // `trapspeed store COMMAND ARGS...` on the runs' progress store.
    ProcessResult store(const std::string& command, const std::vector<std::string>& args) {
        std::vector<std::string> argv{TS_BINARY_DIR "/src/app/trapspeed", "--data-dir",
                                      (dir_ / "data").string(), "store", command};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProcess(argv);
    }
    // A headless run of `scene` with `script`; every line it printed.
    ProcessResult play(const std::string& scene, const std::string& script) {
        const fs::path path = dir_ / "run.txt";
        std::ofstream(path, std::ios::trunc) << script;
        return runProcess({TS_BINARY_DIR "/src/app/trapspeed", "--data-dir",
                           (dir_ / "data").string(), "--assets", assets_.string(), "play",
                           "--headless", "--quiet", "--ads", "on", "--scene", scene, "--script",
                           path.string()});
    }

    fs::path dir_;
    fs::path assets_;
};

// The value a `print` line of `out` gave for `pointer`.
Json printed(const std::string& out, const std::string& pointer) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(pointer + " ", 0) == 0) return Json::parse(line.substr(pointer.size() + 1));
    ADD_FAILURE() << "nothing printed for " << pointer << " in\n" << out;
    return nullptr;
}

// The page followed whole: an eleventh car file and a seventh row, regenerated. The car is the
// garage's eleventh page with the file's card in the file's paint and the file's body on the
// stand; unlocked by a video and selected, it is the player's car; the seventh level, opened,
// is the selector's seventh page, and the car runs it to its finish.
TEST_F(AddingContentTest, TheEleventhCarRunsTheSeventhLevelToItsFinish) {
    addTheEleventhCar();
    addTheSeventhLevel();
    const ProcessResult gen = regenerate();
    ASSERT_EQ(gen.exitCode, 0) << gen.out << gen.err;
    const Json row = Json::parse(pageBlock("levels-row"));
    const Json list = read("scenes.json").at("scenes");
    ASSERT_GT(list.size(), 6u);
    EXPECT_EQ(list[6], row.at("scene")) << "a level's place in the scene list is its row's";

    const std::string page = "/objects/Canvas~1Garage~1Car11";
    std::string script = "frames 2\nclick OpenGarage\nframes 1\n";
    for (int k = 2; k <= 11; ++k)
        script += "click Canvas/Garage/Next" + std::to_string(k) + "\nframes 6\n";
    for (const char* at :
         {"/shown", "~1Name/components/TextWidget", "~1Facts/components/TextWidget/text",
          "~1Stats/components/TextWidget/text",
          "~1Stand~1Model~1Chassis~1Body/components/MeshRenderer/color"})
        script += "print " + page + at + "\n";
    script +=
        "click Canvas/Garage/Locked11\nframes 2\nclick Canvas/Garage/Select11\nframes 3\n"
        "print /objects/Car11/tag\n"
        "click OpenLevels\n";
    for (int k = 2; k <= 7; ++k) script += "click Canvas/Levels/Next" + std::to_string(k) + "\n";
    script +=
        "click Canvas/Levels/Select7\nframes 3\n"
        "print /scene\n"
        "print /objects/Car11/components/VTX_CarControllerV3/maxspeed\n"
        "click PlayBut\nframes 1\npointer down\nwait 60\n"
        "print /objects/Canvas~1Finish Panel/shown\n"
        "print /objects/Car11/components/VTX_CarControllerV3/caughtspeed\n";
    // A player who has opened the seventh level (a fast pass on the sixth writes its key).
    const ProcessResult opened = store("set", {"--int", row.at("unlockKey"), "1"});
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    const ProcessResult run = play("Level1", script);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    const Json card = Json::parse(pageBlock("car-card"));
    const Json paint = Json::parse(pageBlock("car-body")).at("color");
    EXPECT_EQ(printed(run.out, page + "/shown"), true);
    const Json title = printed(run.out, page + "~1Name/components/TextWidget");
    EXPECT_EQ(title.value("text", ""), card.at("name"));
    ASSERT_TRUE(title.contains("color"));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(title["color"][i].get<double>(), paint[i].get<double>(), 1e-6) << i;
    // The facts are the car's own data (car 10's, which it was copied from); the figures are its
    // run on the level the garage was opened in, measured.
    EXPECT_EQ(printed(run.out, page + "~1Facts/components/TextWidget/text"),
              card.at("kind").get<std::string>() + " \u00b7 AWD \u00b7 7 GEARS \u00b7 1800 KG");
    const std::string figures = printed(run.out, page + "~1Stats/components/TextWidget/text");
    EXPECT_TRUE(figures.starts_with("FINISHES LEVEL 1 AT ")) << figures;
    EXPECT_NE(figures.find(" KM/H   0-100 KM/H IN "), std::string::npos) << figures;
    const Json model =
        printed(run.out, page + "~1Stand~1Model~1Chassis~1Body/components/MeshRenderer/color");
    ASSERT_EQ(model.size(), 4u) << "the display model has the file's body";
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(model[i].get<double>(), paint[i].get<double>(), 1e-6) << i;

    EXPECT_EQ(printed(run.out, "/objects/Car11/tag"), "Player");
    EXPECT_EQ(printed(run.out, "/scene"), row.at("scene"));
    Json car = read("Cars/Car11.json");
    EXPECT_EQ(printed(run.out, "/objects/Car11/components/VTX_CarControllerV3/maxspeed"),
              componentOf(car["components"], "VTX_CarControllerV3").at("maxspeed"));
    EXPECT_EQ(printed(run.out, "/objects/Canvas~1Finish Panel/shown"), true);
    EXPECT_GT(
        printed(run.out, "/objects/Car11/components/VTX_CarControllerV3/caughtspeed").get<double>(),
        150.0)
        << "crossed the seventh level's finish at speed";
}

const Json* objectTagged(const Json& objects, const std::string& tag) {
    for (const Json& o : objects)
        if (o.value("tag", "") == tag) return &o;
    return nullptr;
}

// A seventh row, regenerated, is a scene of its own with the row's course, a page of the level
// selector with its line, and a next-level button on the finish panel tagged as the row says;
// the first five levels' scenes are as they were, and the sixth's differs only in its finish's
// own tag.
TEST_F(AddingContentTest, ASeventhRowGetsItsCourseItsSelectorPageAndItsNextButton) {
    std::map<std::string, std::string> before;
    for (int k = 1; k <= 6; ++k) {
        const std::string rel = "Scenes/Level" + std::to_string(k) + ".json";
        before[rel] = slurp(assets_ / rel);
    }
    const Json shipped = read("Config/Levels.json").at("levels");
    addTheSeventhLevel();
    const ProcessResult gen = regenerate();
    ASSERT_EQ(gen.exitCode, 0) << gen.out << gen.err;
    for (const auto& [rel, text] : before) {
        std::string now = slurp(assets_ / rel);
        if (rel == "Scenes/Level6.json") {
            const std::string from =
                "\"tag\": " + read("Config/Levels.json")["levels"][5].at("finishTag").dump();
            const std::string to = "\"tag\": " + shipped[5].at("finishTag").dump();
            ASSERT_EQ(std::count(now.begin(), now.end(), '\n'),
                      std::count(text.begin(), text.end(), '\n'));
            const auto at = now.find(from);
            ASSERT_NE(at, std::string::npos) << "Level6's finish has its own tag";
            now.replace(at, from.size(), to);
        }
        EXPECT_TRUE(now == text) << rel << " changed";
    }

    const Json row = Json::parse(pageBlock("levels-row"));
    const Json& course = row.at("course");
    const Json scene = read("Scenes/" + row.at("scene").get<std::string>() + ".json");
    EXPECT_EQ(scene.at("include"), Json::array({"LevelInterface"}));
    const Json& objects = scene.at("objects");
    const Json* finish = objectTagged(objects, row.at("finishTag"));
    ASSERT_NE(finish, nullptr) << "no finish volume tagged " << row.at("finishTag");
    EXPECT_EQ(finish->at("position")[2], course.at("finish"));
    std::vector<double> pickups, want;
    for (const Json& o : objects)
        if (o.value("tag", "") == "NitroObj") pickups.push_back(o.at("position")[2]);
    for (const Json& z : course.at("nitros")) want.push_back(z);
    EXPECT_EQ(pickups, want);
    const Json* waypoints = objectTagged(objects, "Waypoints");
    ASSERT_NE(waypoints, nullptr);
    EXPECT_EQ(waypoints->at("children").back().at("position")[2].get<double>(),
              course.at("finish").get<double>() + course.at("runout").get<double>());
    EXPECT_EQ(objectTagged(objects, "LoadLevel"), nullptr)
        << "the boot object is the first level's";
    EXPECT_NE(objectTagged(objects, "SpawnPoint"), nullptr);

    Json interface = read("Scenes/LevelInterface.json");
    Json& canvas = *std::find_if(interface["objects"].begin(), interface["objects"].end(),
                                 [](const Json& o) { return o.at("name") == "Canvas"; });
    Json& card = childNamed(childNamed(childNamed(canvas, "Levels"), "LevelImg7"), "Threshold");
    EXPECT_EQ(componentOf(card["components"], "TextWidget").at("text"),
              std::to_string(row.at("fastPass").get<int>()) + " km/h");
    Json& next = childNamed(childNamed(canvas, "Finish Panel"), "Next 7");
    EXPECT_EQ(next.at("tag"), row.at("nextButtonTag"));
    Json& menus = *std::find_if(interface["objects"].begin(), interface["objects"].end(),
                                [](const Json& o) { return o.at("name") == "Menus"; });
    const Json& selector = componentOf(menus["components"], "LevelSelector");
    for (const char* member : {"LevelImg7", "Select7", "Locked7", "Next7", "Back6"})
        EXPECT_EQ(selector.value(member, ""), std::string("Canvas/Levels/") + member) << member;
    EXPECT_FALSE(selector.contains("Back7")) << "the last level has no forward page";
}

// Content the generator cannot build from is refused with one line naming the file, the row or
// car, and why (exit 2), before any scene is written.
struct Refused {
    const char* what;
    std::function<void(AddingContentTest&)> edit;
    const char* says;
};

void PrintTo(const Refused& r, std::ostream* os) {
    *os << r.what;
}

class RefusalTest : public AddingContentTest, public ::testing::WithParamInterface<Refused> {
  public:
    using AddingContentTest::read;
    using AddingContentTest::write;
    fs::path assets() const { return assets_; }
};

// Each scene file's inode and size: the generator replaces a file whole (a new inode).
std::map<std::string, std::pair<ino_t, off_t>> sceneFiles(const fs::path& assets) {
    std::map<std::string, std::pair<ino_t, off_t>> out;
    for (const auto& e : fs::directory_iterator(assets / "Scenes")) {
        struct stat st {};
        if (::stat(e.path().c_str(), &st) == 0) out[e.path().filename()] = {st.st_ino, st.st_size};
    }
    return out;
}

TEST_P(RefusalTest, TheGeneratorRefusesNamingTheRowAndWritesNothing) {
    const Refused& c = GetParam();
    c.edit(*this);
    const auto before = sceneFiles(assets_);
    const ProcessResult gen = regenerate();
    EXPECT_EQ(gen.exitCode, 2) << gen.out << gen.err;
    EXPECT_NE(gen.err.find(c.says), std::string::npos) << gen.err;
    EXPECT_EQ(std::count(gen.err.begin(), gen.err.end(), '\n'), 1) << gen.err;
    EXPECT_EQ(sceneFiles(assets_), before) << "a scene was written";
}

// Sets `key` of ladder row `row` to `value`.
std::function<void(AddingContentTest&)> row(int row, const char* key, Json value) {
    return [=](AddingContentTest& t) {
        auto& r = static_cast<RefusalTest&>(t);
        Json ladder = r.read("Config/Levels.json");
        ladder["levels"][row][key] = value;
        r.write("Config/Levels.json", ladder);
    };
}

// Sets `key` of the course of ladder row `row` to `value`.
std::function<void(AddingContentTest&)> course(int row, const char* key, Json value) {
    return [=](AddingContentTest& t) {
        auto& r = static_cast<RefusalTest&>(t);
        Json ladder = r.read("Config/Levels.json");
        ladder["levels"][row]["course"][key] = value;
        r.write("Config/Levels.json", ladder);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Content, RefusalTest,
    ::testing::Values(
        Refused{"a road too short to stop on", course(3, "length", 2000),
                "Levels.json: levels[3] (Level4): 2000 m of road leaves less than 800 m past the "
                "last waypoint"},
        Refused{"a pickup past the finish", course(1, "nitros", Json::array({250, 1200})),
                "Levels.json: levels[1] (Level2): nitro pickups lie between start and finish"},
        Refused{"a look there is none of", course(0, "look", "jungle"),
                "Levels.json: levels[0] (Level1): look 'jungle' is not one of"},
        Refused{
            "a road of no ground material", course(2, "road", "Slush"),
            "Levels.json: levels[2] (Level3): course \"road\" 'Slush' is not a ground material"},
        Refused{"a finish two levels share", row(2, "finishTag", "Finish1"),
                "Levels.json: levels[2] (Level3): finish tag \"Finish1\" is levels[0]'s already: "
                "only the last level may share one"},
        Refused{"a last level with a finish of its own", row(5, "finishTag", "Finish6"),
                "Levels.json: levels[5] (Level6): finish tag \"Finish6\" is no earlier level's"},
        Refused{"a next-level tag two levels share", row(3, "nextButtonTag", "nextdoi"),
                "Levels.json: levels[3] (Level4): next-level button tag \"nextdoi\" is "
                "levels[1]'s already"},
        Refused{"a table that is no JSON",
                [](AddingContentTest& t) {
                    std::ofstream(static_cast<RefusalTest&>(t).assets() / "Config/Levels.json",
                                  std::ios::trunc)
                        << "{\"levels\": [\n  {\"scene\": \"Level1\",,\n";
                },
                "Levels.json:2:"},
        Refused{"a gap in the car numbers",
                [](AddingContentTest& t) {
                    const fs::path cars = static_cast<RefusalTest&>(t).assets() / "Cars";
                    fs::copy_file(cars / "Car3.json", cars / "Car12.json");
                },
                "Car12.json: car numbers run from 1 without a gap: there is no Car11.json"},
        Refused{"a car file named after another",
                [](AddingContentTest& t) {
                    const fs::path cars = static_cast<RefusalTest&>(t).assets() / "Cars";
                    fs::copy_file(cars / "Car10.json", cars / "Car11.json");
                },
                "Car11.json: the root object is named 'Car10': name it \"Car11\""}),
    [](const ::testing::TestParamInfo<Refused>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

}  // namespace
}  // namespace ts::testing
