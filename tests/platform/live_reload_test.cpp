// Live reload: the cache reads changed files again and keeps the last good version of one that
// no longer loads; with the assets watched, the next scene load (or F5) uses what changed, and
// the first error since it began is one line naming the file, the line and the reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/live_reload.h"

namespace ts::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using ResourceRefreshTest = EngineTest;

TEST_F(ResourceRefreshTest, AChangedTreeIsReadAgainAndABrokenOneKeepsItsLastGoodVersion) {
    writeAsset("Cars/Car1.json", R"({"maxspeed": 360})");
    writeAsset("Cars/Car2.json", "{ broken");
    writeAsset("Cars/Car3.json", R"({"maxspeed": 280})");
    Resources& res = engine_->resources();
    ASSERT_NE(res.json("Cars/Car1"), nullptr);
    ASSERT_EQ(res.json("Cars/Car2"), nullptr);
    const int errorsAtStart = res.errorCount();

    writeAsset("Cars/Car1.json", R"({"maxspeed": 377})");
    writeAsset("Cars/Car2.json", R"({"maxspeed": 300})");  // mended
    writeAsset("Cars/Car3.json", R"({"maxspeed": 281})");  // never read: left for its first read
    Resources::Refreshed done =
        res.refresh({{"Cars/Car1.json", "Cars/Car2.json", "Cars/Car3.json"}, false});
    EXPECT_THAT(done.replaced, ElementsAre("Cars/Car1.json", "Cars/Car2.json"));
    EXPECT_THAT(done.failed, IsEmpty());
    EXPECT_EQ((*res.json("Cars/Car1"))["maxspeed"], 377);
    EXPECT_EQ((*res.json("Cars/Car2"))["maxspeed"], 300);
    EXPECT_EQ((*res.json("Cars/Car3"))["maxspeed"], 281);
    EXPECT_EQ(res.errorCount(), errorsAtStart);

    // Broken in the middle of an edit: the error names the place, the last good tree stays.
    writeAsset("Cars/Car1.json", "{\n  \"maxspeed\": 390\n  \"mass\": 1650\n}");
    done = res.refresh({{"Cars/Car1.json"}, false});
    EXPECT_THAT(done.replaced, IsEmpty());
    EXPECT_THAT(done.failed, ElementsAre("Cars/Car1.json"));
    ASSERT_NE(res.json("Cars/Car1"), nullptr);
    EXPECT_EQ((*res.json("Cars/Car1"))["maxspeed"], 377);
    EXPECT_EQ(res.errorCount(), errorsAtStart + 1);
    EXPECT_EQ(engine_->log().countContaining("Cars/Car1.json:3:8: malformed JSON"), 1u);

    // Lost count: every cached file is read again.
    writeAsset("Cars/Car1.json", R"({"maxspeed": 391})");
    writeAsset("Cars/Car3.json", R"({"maxspeed": 282})");
    done = res.refresh({{}, true});
    EXPECT_THAT(done.replaced, ElementsAre("Cars/Car1.json", "Cars/Car2.json", "Cars/Car3.json"));
    EXPECT_EQ((*res.json("Cars/Car1"))["maxspeed"], 391);
    EXPECT_EQ((*res.json("Cars/Car3"))["maxspeed"], 282);
}

TEST_F(ResourceRefreshTest, ATypedResourceLoadsAgainOnItsNextUseAndKeepsItsValueWhenThatFails) {
    writeAsset("Audio/horn.txt", "beep");
    Resources& res = engine_->resources();
    int loads = 0;
    // Any typed resource: here its text, refused when empty.
    const auto load = [&](const std::filesystem::path& file) {
        ++loads;
        std::string text;
        std::ifstream(file) >> text;
        if (text.empty()) res.reportError(file.string() + ": empty");
        return text.empty() ? std::optional<std::string>() : std::optional<std::string>(text);
    };
    EXPECT_EQ(*res.cached<std::string>("Audio/horn", ".txt", load), "beep");

    writeAsset("Audio/horn.txt", "honk");
    EXPECT_THAT(res.refresh({{"Audio/horn.txt"}, false}).replaced, ElementsAre("Audio/horn.txt"));
    EXPECT_EQ(loads, 1) << "loaded when next used, not by the refresh";
    EXPECT_EQ(*res.cached<std::string>("Audio/horn", ".txt", load), "honk");
    EXPECT_EQ(*res.cached<std::string>("Audio/horn", ".txt", load), "honk");
    EXPECT_EQ(loads, 2) << "and then cached again";

    writeAsset("Audio/horn.txt", "");
    res.refresh({{"Audio/horn.txt"}, false});
    EXPECT_EQ(*res.cached<std::string>("Audio/horn", ".txt", load), "honk");
    EXPECT_EQ(engine_->log().countContaining("horn.txt: empty"), 1u);
}

class LiveReloadTest : public EngineTest {
  protected:
    LiveReloadTest() : reload_(engine_->addSystem<LiveReload>(*engine_)) {}

    void writeScene(const std::string& id) {
        writeAsset("Scenes/Garage.json",
                   R"({"objects": [{"name": "Car", "components": [{"type": "Recorder", "id": ")" +
                       id + R"("}]}]})");
    }
    // The id of the scene's car, as the scene built it.
    std::string carId() {
        SceneObject* car = engine_->find("Car");
        return car && car->getComponent<Recorder>() ? car->getComponent<Recorder>()->id : "(none)";
    }
    void pressF5() {
        engine_->input().setKey("f5", true);
        frames(1);
        engine_->input().setKey("f5", false);
        frames(1);
    }

    LiveReload& reload_;
};

TEST_F(LiveReloadTest, TheNextSceneLoadUsesWhatChangedAndABrokenFileShowsItsErrorUntilMended) {
    reload_.setWatching(true);
    writeScene("one");
    ASSERT_TRUE(engine_->loadSceneNow("Garage"));
    EXPECT_EQ(carId(), "one");

    writeScene("two");
    EXPECT_EQ(carId(), "one") << "the scene that runs is not touched";
    ASSERT_TRUE(engine_->loadSceneNow("Garage"));
    EXPECT_EQ(carId(), "two");
    EXPECT_THAT(reload_.errorLine(), IsEmpty());

    // Saved half-way through an edit: the last good scene loads, and the line says why.
    writeAsset("Scenes/Garage.json", "{\"objects\": [\n  {\"name\": \"Car\",\n}");
    ASSERT_TRUE(engine_->loadSceneNow("Garage"));
    EXPECT_EQ(carId(), "two");
    EXPECT_THAT(reload_.errorLine(),
                StartsWith("kept the last good version: Scenes/Garage.json:3:1: malformed JSON: "));
    EXPECT_EQ(engine_->log().countContaining("live reload: kept the last good version: "
                                             "Scenes/Garage.json:3:1"),
              1u);

    // Untouched since, it is tried again: the line stays while the file is broken.
    ASSERT_TRUE(engine_->loadSceneNow("Garage"));
    EXPECT_THAT(reload_.errorLine(),
                StartsWith("kept the last good version: Scenes/Garage.json:3:1: malformed JSON: "));

    writeScene("three");
    ASSERT_TRUE(engine_->loadSceneNow("Garage"));
    EXPECT_EQ(carId(), "three");
    EXPECT_THAT(reload_.errorLine(), IsEmpty()) << "mended, the line goes";

    // A scene that reads but builds with a fault is not refused: the line names the fault
    // without claiming an old version was kept, and counts the others.
    writeAsset("Scenes/Garage.json", R"({"objects": [{"name": "Car", "colour": 1, "components":
        [{"type": "Recorder", "id": "four", "speed": 3}]}]})");
    ASSERT_TRUE(engine_->loadSceneNow("Garage"));
    EXPECT_EQ(carId(), "four");
    EXPECT_EQ(reload_.errorLine(),
              "Scenes/Garage.json: /objects/0/colour: unknown key (expected one of name, tag, "
              "layer, shown, position, rotation, scale, components, children) (1 more error in "
              "the log)");
}

TEST_F(LiveReloadTest, F5LoadsTheCurrentSceneAgainOnlyWhileWatching) {
    writeScene("one");
    ASSERT_TRUE(engine_->loadSceneNow("Garage"));
    writeScene("two");
    pressF5();
    EXPECT_EQ(carId(), "one") << "not watching: F5 is any other key, and the cache stays";
    EXPECT_THAT(traceOf("one:"), ::testing::Not(::testing::Contains("destroy")));

    // Switched on, the next load reads again everything the cache holds: what was edited
    // while the watch was off is seen too.
    reload_.setWatching(true);
    ASSERT_TRUE(engine_->loadSceneNow("Garage"));
    EXPECT_EQ(carId(), "two");
    writeScene("three");
    pressF5();
    EXPECT_EQ(carId(), "three");
    EXPECT_THAT(traceOf("two:"), ::testing::Contains("destroy")) << "the scene before went";
    EXPECT_THAT(traceOf("three:"), ::testing::Contains("create"));

    reload_.setWatching(false);
    writeScene("four");
    pressF5();
    ASSERT_TRUE(engine_->loadSceneNow("Garage"));
    EXPECT_EQ(carId(), "three");
}

}  // namespace
}  // namespace ts::testing
