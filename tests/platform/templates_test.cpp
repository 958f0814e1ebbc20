// Templates and scene files: fields by name, references, and errors that name the file
// and the place.
#include <filesystem>
#include <fstream>

#include "engine_fixture.h"

namespace ts::testing {
namespace {

// Feeds JSON templates and scene files to the engine and checks the objects, fields, references
// and log lines that come out. Two component types supply the field tables, one with many kinds of
// value and one with ranges and an ordered pair, and the fixture registers both before a test
// names them. Most tests write an asset, instantiate it, then compare the component or the single
// error logged. Others ask the resources directly, for caching, whole reads and paths that lead
// out of the assets folder.
enum class Drive { FWD, RWD, AWD };
// The names must stay in the order of the enumerators, so that "AWD" at index 2 matches
// Drive::AWD. The unnamed parameter only selects the overload for this enum, and the array is
// static because the returned span points into it.
std::span<const std::string_view> enumNames(Drive) {
    static constexpr std::string_view names[] = {"FWD", "RWD", "AWD"};
    return names;
}

class Authored : public Component {
  public:
    bool flag = false;
    std::int32_t count = 0;
    float speed = 0.0f;
    std::string label;
    glm::vec3 offset{0.0f};
    glm::quat turn{1, 0, 0, 0};
    // Neither the first enumerator nor the value kCar gives, so reading AWD back proves the field
    // was set.
    Drive drive = Drive::RWD;
    std::vector<float> gears;
    Ref<SceneObject> marker;
    // Authored as an object path like the plain object references, but it resolves to the
    // component of this type on that object: "Body" gives Body's Authored.
    Ref<Authored> buddy;
    std::vector<Ref<SceneObject>> wheels;
    std::uint32_t mask = 0xFFFFFFFFu;
    KeyedCurve curve;
    std::string seenAtCreation;  // what `marker` pointed at when the creation step ran

    // Records the name at this moment because a check after instantiate() could not tell whether
    // the reference was filled in before or after the creation step.
    void onCreate() override { seenAtCreation = marker ? marker->name() : "none"; }

    // These names are the keys a file may use; anything else is reported as an unknown field.
    // seenAtCreation is left out, so a file cannot set it.
    static void describe(TypeBuilder<Authored>& t) {
        t.field("flag", &Authored::flag)
            .field("count", &Authored::count)
            .field("speed", &Authored::speed)
            .field("label", &Authored::label)
            .field("offset", &Authored::offset)
            .field("turn", &Authored::turn)
            .field("drive", &Authored::drive)
            .field("gears", &Authored::gears)
            .field("marker", &Authored::marker)
            .field("buddy", &Authored::buddy)
            .field("wheels", &Authored::wheels)
            .field("mask", &Authored::mask)
            .field("curve", &Authored::curve);
    }
};

// Ranges on a number, each number of a list and of a vector, and an ordered pair.
class Ranged : public Component {
  public:
    float mass = 1.0f;
    std::vector<float> speeds;
    glm::vec3 size{1.0f};
    float low = 1.0f, high = 2.0f;

    // Both ends of a range are allowed: 0.01 passes for mass, 0 and 500 for speeds. The ordered
    // pair is strict, so low equal to high is refused.
    static void describe(TypeBuilder<Ranged>& t) {
        t.field("mass", &Ranged::mass, FieldRange{0.01, 1000})
            .field("speeds", &Ranged::speeds, FieldRange{0, 500})
            .field("size", &Ranged::size, FieldRange{0, 100})
            .field("low", &Ranged::low)
            .field("high", &Ranged::high)
            .ordered("low", &Ranged::low, "high", &Ranged::high);
    }
};

class TemplateTest : public EngineTest {
  protected:
    TemplateTest() {
        engine_->types().add<Authored>("Authored");
        engine_->types().add<Ranged>("Ranged");
    }
};

// A value out of its range is an error at its JSON path (the item's index for a list or a
// vector) and keeps the value before; a pair out of order goes back to its defaults.
TEST_F(TemplateTest, RangedFieldsNameThePathAndTheRangeAndKeepTheValueBefore) {
    struct Case {
        const char* name;
        Json fields;
        std::string message;  // empty: no error
    };
    // Each bad case breaks one rule against the defaults. With low 1 and high 2, a high of 0.5
    // fails as 1 < 0.5, and a low of 2 fails as 2 < 2. The error is placed at the field the file
    // gave, not always at the same end of the pair.
    const std::vector<Case> cases = {
        {"in range", {{"mass", 0.01}, {"speeds", {0, 500}}, {"size", {0, 1, 100}}, {"low", 1}}, ""},
        {"a number",
         {{"mass", 0}},
         "/components/0/mass: expected a value from 0.01 to 1000, got 0"},
        {"a list's item",
         {{"speeds", {10, 20, -1}}},
         "/components/0/speeds/2: expected a value from 0 to 500, got -1"},
        {"a vector's number",
         {{"size", {1, 200, 1}}},
         "/components/0/size/1: expected a value from 0 to 100, got 200"},
        {"a pair's high end",
         {{"high", 0.5}},
         "/components/0/high: low (1.0) must be below high (0.5)"},
        {"a pair's low end", {{"low", 2}}, "/components/0/low: low (2.0) must be below high (2.0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json fields = c.fields;
        fields["type"] = "Ranged";
        // Empties the log, which all cases share through the one engine, so that what is taken
        // after instantiation belongs to this case alone.
        engine_->log().takeCaptured();
        SceneObject* o = engine_->instantiateTree({{"name", "R"}, {"components", {fields}}},
                                                  {0, 0, 0}, glm::quat(1, 0, 0, 0));
        // A refused value does not stop the object or its component from being made; only the
        // field is left alone.
        ASSERT_NE(o, nullptr);
        const Ranged& r = *o->getComponent<Ranged>();
        const auto log = engine_->log().takeCaptured();
        if (c.message.empty()) {
            EXPECT_TRUE(log.empty()) << log.front().text;
            continue;
        }
        ASSERT_EQ(log.size(), 1u);
        EXPECT_THAT(log[0].text, ::testing::HasSubstr(c.message));
        const Ranged defaults;
        // Comparing with a fresh component shows that nothing is clamped or half applied: mass 0
        // leaves 1 and not 0.01, and the valid 10 and 20 ahead of the bad -1 are dropped with it.
        EXPECT_EQ(r.mass, defaults.mass);
        EXPECT_EQ(r.speeds, defaults.speeds);
        EXPECT_EQ(r.size, defaults.size);
        EXPECT_EQ(r.low, defaults.low);
        EXPECT_EQ(r.high, defaults.high);
    }
}

// Reference paths start below the template root, so COM is "Body/COM" without "Car", and "." means
// the root even when written on a child. The root's components name objects that come later in the
// text, so references cannot be resolved while the file is read from top to bottom.
constexpr const char* kCar = R"({
  "name": "Car", "tag": "Player", "layer": 8,
  "components": [{
    "type": "Authored", "flag": true, "count": 7, "speed": 240.5, "label": "GT",
    "offset": [0, 0.5, -0.2], "turn": [0, 90, 0], "drive": "AWD", "gears": [1, 2.5],
    "marker": "Body/COM", "buddy": "Body", "wheels": ["Wheels/FL", "Wheels/FR"], "mask": 256
  }],
  "children": [
    {"name": "Body", "components": [{"type": "Authored", "marker": "."}],
     "children": [{"name": "COM", "position": [0, 0.3, 0]}]},
    {"name": "Wheels", "children": [{"name": "FL"}, {"name": "FR", "shown": false}]}
  ]
})";

TEST_F(TemplateTest, FieldsAndReferencesAreSetBeforeTheCreationStep) {
    writeAsset("Cars/Car.json", kCar);
    SceneObject* car = engine_->instantiate("Cars/Car", {5, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 0u);
    auto* a = car->getComponent<Authored>();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->flag);
    EXPECT_EQ(a->count, 7);
    EXPECT_FLOAT_EQ(a->speed, 240.5f);
    EXPECT_EQ(a->label, "GT");
    EXPECT_FLOAT_EQ(a->offset.y, 0.5f);
    // turn is authored as three angles in degrees, while glm::angle returns radians, hence the
    // conversion. The tolerance allows for float rounding in the quaternion.
    EXPECT_NEAR(glm::degrees(glm::angle(a->turn)), 90.0f, 1e-3f);
    EXPECT_EQ(a->drive, Drive::AWD);
    EXPECT_EQ(a->gears, (std::vector<float>{1.0f, 2.5f}));
    EXPECT_EQ(a->mask, 256u);
    EXPECT_EQ(a->marker.get(), car->find("Body/COM"));
    EXPECT_EQ(a->buddy.get(), car->find("Body")->getComponent<Authored>());
    ASSERT_EQ(a->wheels.size(), 2u);
    EXPECT_EQ(a->wheels[1].get(), car->find("Wheels/FR"));
    // "shown": false makes the object inactive, yet find() and the wheels reference still reach
    // it.
    EXPECT_FALSE(car->find("Wheels/FR")->activeInHierarchy());
    EXPECT_EQ(a->seenAtCreation, "COM");
    EXPECT_EQ(car->find("Body")->getComponent<Authored>()->seenAtCreation, "Car")
        << "\".\" is the template root";
    EXPECT_EQ(car->tag(), "Player");
    EXPECT_EQ(car->layer(), 8);
    EXPECT_FLOAT_EQ(car->position().x, 5.0f);
    // Two instances are independent copies.
    SceneObject* second = engine_->instantiate("Cars/Car", {}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(second, nullptr);
    // The reference must lead into the second copy. One resolved a single time for the template
    // would still point at the first car's COM.
    EXPECT_EQ(second->getComponent<Authored>()->marker.get(), second->find("Body/COM"));
}

TEST_F(TemplateTest, FieldTablesReadBackWhatWasSet) {
    writeAsset("Cars/Car.json", kCar);
    SceneObject* car = engine_->instantiate("Cars/Car", {}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(car, nullptr);
    const Component& c = *car->getComponent<Authored>();
    const TypeInfo* info = c.typeInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->field("drive")->write(c), Json("AWD"));
    // A reference is written as the full path from the scene root, "Car/Body/COM", although the
    // template gave it as "Body/COM".
    EXPECT_EQ(info->field("marker")->write(c), Json("Car/Body/COM"));
    EXPECT_EQ(info->field("gears")->write(c), Json::array({1.0f, 2.5f}));
}

// `what` becomes the test's name, `json` the whole content of Bad.json, and `expectedInError` a
// part of the message, not all of it.
struct BadCase {
    const char* what;
    const char* json;
    const char* expectedInError;
};

class BadTemplateTest : public TemplateTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadTemplateTest, OneErrorNamesTheFileThePlaceAndWhatWasExpected) {
    writeAsset("Bad.json", GetParam().json);
    engine_->instantiate("Bad", {}, glm::quat(1, 0, 0, 0));
    // Exactly one: a mistake must not set off follow-on errors. The assertion also ends the test
    // before back() is called on an empty list.
    ASSERT_EQ(engine_->log().count(LogLevel::Error), 1u);
    const std::string& e = engine_->log().captured().back().text;
    EXPECT_NE(e.find("Bad.json"), std::string::npos) << e;
    EXPECT_NE(e.find(GetParam().expectedInError), std::string::npos) << e;
    EXPECT_GT(engine_->resources().errorCount(), 0);
}

// The malformed text breaks at the "}" on its third line, hence "Bad.json:3:". Several cases check
// that the path is put back after nested values: once gears [1, 2] has been read, an error in mask
// is at /components/0/mask, with no trace of the list's indices.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTemplateTest,
    ::testing::Values(
        BadCase{"malformed", "{\n\"name\": \"A\",\n\"components\": [}\n", "Bad.json:3:"},
        BadCase{"wrong type", R"({"components": [{"type": "Authored", "count": "seven"}]})",
                "/components/0/count: expected an integer"},
        BadCase{"bad enum", R"({"components": [{"type": "Authored", "drive": "4WD"}]})",
                "expected one of \"FWD\" \"RWD\" \"AWD\""},
        BadCase{"unknown field", R"({"components": [{"type": "Authored", "sped": 1}]})",
                "/components/0/sped: unknown field of Authored"},
        BadCase{"unknown type", R"({"components": [{"type": "Nope"}]})",
                "unknown component type \"Nope\""},
        BadCase{"missing ref", R"({"components": [{"type": "Authored", "marker": "Body/COM"}]})",
                "no object at path \"Body/COM\""},
        BadCase{"vector size", R"({"components": [{"type": "Authored", "offset": [1, 2]}]})",
                "expected an array of 3 numbers"},
        BadCase{"array element", R"({"components": [{"type": "Authored", "gears": [1, "x"]}]})",
                "/components/0/gears/1: expected a number"},
        BadCase{"missing ref in an array",
                R"({"children": [{"name": "W"}], "components": [{"type": "Authored",
                    "wheels": ["W", "W", "Nope"]}]})",
                "/components/0/wheels/2: no object at path \"Nope\""},
        BadCase{"field after a good array",
                R"({"components": [{"type": "Authored", "gears": [1, 2], "mask": -1}]})",
                "/components/0/mask: expected a whole number"},
        BadCase{"field of a child's second component",
                R"({"children": [{}, {"components": [{"type": "Authored"},
                    {"type": "Authored", "enabled": 1}]}]})",
                "/children/1/components/1/enabled: expected true or false"},
        BadCase{"unknown key of a child", R"({"children": [{"name": "A", "nmae": "B"}]})",
                "/children/0/nmae: unknown key"},
        BadCase{"unknown key", R"({"nmae": "A"})", "/nmae: unknown key"},
        BadCase{"bad layer", R"({"layer": 40})", "expected a layer from 0 to 31"},
        BadCase{"negative mask", R"({"components": [{"type": "Authored", "mask": -1}]})",
                "expected a whole number from 0 to 4294967295"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, and names must be unique,
        // so "missing ref" becomes missing_ref. Two cases differing only in punctuation would
        // clash.
        std::string n = info.param.what;
        // The cast matters because isalnum is undefined for a negative char value.
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(TemplateTest, CurvesAreAuthoredWithOrWithoutTangents) {
    // A key is either [time, value], with its tangents worked out on loading, or [time, value,
    // tangent, tangent] taken as given.
    writeAsset("Smooth.json",
               R"({"components": [{"type": "Authored", "curve": [[0, 2], [10, 4], [20, 0]]}]})");
    writeAsset(
        "Exact.json",
        R"({"components": [{"type": "Authored", "curve": [[0, 0, 1, 1], [10, 10, 1, 1]]}]})");
    auto* smooth =
        engine_->instantiate("Smooth", {}, glm::quat(1, 0, 0, 0))->getComponent<Authored>();
    auto* exact =
        engine_->instantiate("Exact", {}, glm::quat(1, 0, 0, 0))->getComponent<Authored>();
    ASSERT_EQ(smooth->curve.size(), 3u);
    EXPECT_FLOAT_EQ(smooth->curve.evaluate(10.0f), 4.0f);
    EXPECT_FLOAT_EQ(smooth->curve.keys()[0].outTangent, 0.0f) << "the first key stays flat";
    EXPECT_FLOAT_EQ(exact->curve.evaluate(5.0f), 5.0f) << "unit tangents make a straight line";
    // Read back exactly as they were authored (the write form carries the tangents).
    const Json back = exact->typeInfo()->field("curve")->write(*exact);
    EXPECT_EQ(back, Json::parse("[[0.0, 0.0, 1.0, 1.0], [10.0, 10.0, 1.0, 1.0]]"));
    // Shows that both forms loaded without complaint, and makes the count of 1 below belong to the
    // mixed curve alone.
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 0u);
    writeAsset("Mixed.json",
               R"({"components": [{"type": "Authored", "curve": [[0, 0], [1, 1, 0, 0]]}]})");
    // One curve may not mix the two forms: a two-number key followed by a four-number key is a
    // single error.
    engine_->instantiate("Mixed", {}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 1u);
}

TEST_F(TemplateTest, ResourcePathsStayInsideTheAssetsFolder) {
    // The file really exists beside the assets folder, so a null result means the path was refused
    // and not merely that nothing was found.
    writeAsset("../outside.json", "{}");
    // A climb at the start, an absolute path, a climb hidden behind a folder name, and an empty
    // path. Each one adds its own error, which makes the 4 below.
    for (const char* path : {"../outside", "/etc/passwd", "Cars/../../outside", ""}) {
        EXPECT_EQ(engine_->resources().json(path), nullptr) << path;
    }
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 4u);
    // Lies outside the assets folder, so it is removed here by name.
    std::filesystem::remove(assets_.parent_path() / "outside.json");
}

TEST_F(TemplateTest, ResourcesAreLoadedOnce) {
    writeAsset("VTX Assets/VTX_Settings.json", R"({"a": 1})");
    const Json* first = engine_->resources().json("VTX Assets/VTX_Settings");
    ASSERT_NE(first, nullptr);
    writeAsset("VTX Assets/VTX_Settings.json", R"({"a": 2})");
    // The same pointer means the parsed document was kept: the rewritten file is not noticed, and
    // "a" still reads 1.
    EXPECT_EQ(engine_->resources().json("VTX Assets/VTX_Settings"), first);
    EXPECT_EQ((*first)["a"], 1);
    EXPECT_EQ(engine_->resources().json("Missing"), nullptr);
    // A failed lookup is remembered too; without that the second call would log the error again.
    EXPECT_EQ(engine_->resources().json("Missing"), nullptr);
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 1u) << "one error per bad path";
}

// A resource is read whole, whatever its size: around the read chunk, and far past it.
TEST_F(TemplateTest, ResourcesAreReadWholeAtAnySize) {
    // The text around the x's is 9 characters long, so 9 gives an empty string, and a smaller size
    // would wrap around in the unsigned size - 9. The sizes 4095, 4096 and 4097 sit just below, on
    // and just above a chunk boundary.
    for (const std::size_t size : {9u, 4095u, 4096u, 4097u, 8192u, 250001u}) {
        SCOPED_TRACE(size);
        // A name of its own for each size, since a path already loaded would answer with the
        // earlier document.
        const std::string name = "Sized" + std::to_string(size);
        const std::string text = R"({"s": ")" + std::string(size - 9, 'x') + "\"}";
        ASSERT_EQ(text.size(), size);
        writeAsset(name + ".json", text);
        const Json* j = engine_->resources().json(name);
        ASSERT_NE(j, nullptr);
        EXPECT_EQ((*j)["s"].get<std::string>(), std::string(size - 9, 'x'));
    }
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 0u);
}

// Links below the assets folder are followed to where they really lead, for files that exist
// and for ones that do not (yet), whichever of a folder's files is asked for first.
TEST_F(TemplateTest, ResourcePathsAreCheckedWhereTheirLinksLead) {
    namespace fs = std::filesystem;
    const fs::path outside = assets_.parent_path() / (assets_.filename().string() + "_outside");
    fs::create_directories(outside / "Inner");
    std::ofstream(outside / "Secret.json") << "{}";
    std::ofstream(outside / "Inner/Thing.json") << "{}";
    writeAsset("Scenes/S.json", "{}");
    writeAsset("Deep/Real/Thing.json", "{}");
    // The first three links lead out of the assets folder: one to a file, one to a folder, and one
    // from a folder that also holds real assets. Alias and Again point back inside and must keep
    // working, so being a link is no ground for refusal.
    fs::create_symlink(outside / "Secret.json", assets_ / "Scenes/FileLink.json");
    fs::create_directory_symlink(outside, assets_ / "Scenes/FolderLink");
    fs::create_directory_symlink(outside / "Inner", assets_ / "Deep/Inner");
    fs::create_symlink(assets_ / "Scenes/S.json", assets_ / "Scenes/Alias.json");
    fs::create_directory_symlink(assets_ / "Deep/Real", assets_ / "Deep/Again");
    // Where the assets folder itself is reached through a link, its files are still inside.
    const fs::path rootLink = outside / "AssetsLink";
    // This root lies in the outside folder but leads to the assets. The check holds only if the
    // root is followed to its real place as well as the files below it.
    fs::create_directory_symlink(assets_, rootLink);

    struct Case {
        const char* path;
        bool inside;
    };
    // "inside" is about the place, not about the file being there: Scenes/Missing and even
    // Nowhere/Missing, whose folder does not exist, resolve without an error, while a missing file
    // behind an outward link is refused.
    const Case cases[] = {
        {"Scenes/S", true},
        {"Scenes/FileLink", false},
        {"Scenes/FolderLink/Secret", false},
        {"Scenes/FolderLink/Missing", false},
        {"Scenes/FolderLink/Inner/Thing", false},
        {"Scenes/Alias", true},
        {"Scenes/Missing", true},
        {"Deep/Real/Thing", true},
        {"Deep/Inner/Thing", false},
        {"Deep/Inner/Missing", false},
        {"Deep/Again/Thing", true},
        {"Deep/Again/Missing", true},
        {"Nowhere/Missing", true},
    };
    Log log;
    log.setEchoToStderr(false);
    for (const fs::path& root : {assets_, rootLink}) {
        // Built anew for each root, so the first round starts with no folder looked up and the
        // second uses what the first one found.
        Resources resources(root, log);
        // Twice: a folder's real place is looked up once, and must answer the same again.
        for (int round = 0; round < 2; ++round)
            for (const Case& c : cases) {
                SCOPED_TRACE(root.string() + " " + c.path + " round " + std::to_string(round));
                const int errorsBefore = resources.errorCount();
                EXPECT_EQ(resources.resolve(c.path, ".json").has_value(), c.inside);
                // errorCount() adds up over all cases, so the difference is checked, and before
                // exists() is called, so that only resolve() is measured. A refused path adds one
                // error in the second round too.
                EXPECT_EQ(resources.errorCount() - errorsBefore, c.inside ? 0 : 1);
                // is_regular_file follows links and so reports true for Scenes/FileLink. The check
                // below therefore also needs c.inside: exists() must deny a file the file system
                // can see.
                const bool isFile = fs::is_regular_file(root / (std::string(c.path) + ".json"));
                EXPECT_EQ(resources.exists(c.path, ".json"), c.inside && isFile);
            }
    }
    // remove_all deletes a link without following it, so the assets reached through AssetsLink
    // stay untouched.
    fs::remove_all(outside);
}

TEST_F(TemplateTest, SceneFileReferencesResolveFromSceneRoots) {
    // Here a path starts with the name of a root object, "Canvas/Panel", unlike in a template.
    // Logic comes before Canvas in the file, so all objects have to be made before references are
    // resolved, and references resolved before onCreate runs.
    writeAsset("Scenes/S.json", R"({"objects": [
        {"name": "Logic", "components": [{"type": "Authored", "marker": "Canvas/Panel"}]},
        {"name": "Canvas", "children": [{"name": "Panel"}]}]})");
    ASSERT_TRUE(engine_->loadSceneNow("S"));
    auto* a = engine_->find("Logic")->getComponent<Authored>();
    EXPECT_EQ(a->marker.get(), engine_->find("Canvas/Panel"));
    EXPECT_EQ(a->seenAtCreation, "Panel") << "later objects of the file exist at creation";
}

}  // namespace
}  // namespace ts::testing
