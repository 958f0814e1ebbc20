// A script's `print` and `expect` read one value of the state; where the pointer names one
// object, only that object is written, and the answer must be what the whole dump holds there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/script_driver.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"

namespace ts::app {
namespace {

// Objects whose paths repeat, including a name that spells another one's listing ("A#2"), a
// name holding the path separator, one with the pointer's escape character, and one that is
// being destroyed.
class StatePointerTest : public ::testing::Test {
  protected:
    StatePointerTest() {
        engine.log().setEchoToStderr(false);
        registerWidgetTypes(engine.types());
        SceneObject& a = engine.createObject("A");
        text(engine.createObject("B", &a), "first B");
        SceneObject& a2 = engine.createObject("A");
        text(a2, "second A");
        text(engine.createObject("B", &a2), "second B");
        text(engine.createObject("A#2"), "named A#2");
        SceneObject& x = engine.createObject("x");
        text(engine.createObject("y", &x), "child y");
        text(engine.createObject("x/y"), "named x/y");
        text(engine.createObject("til~de"), "tilde");
        text(engine.createObject("Going"), "destroyed");
        engine.destroy(*engine.find("Going"));
        engine.store().setInt("Cash", 42);
    }
    static void text(SceneObject& o, const std::string& t) {
        o.addComponent<TextWidget>().text = t;
    }

    EngineContext engine{[] {
        EngineContext::Config c;
        c.assetsRoot = TS_SOURCE_DIR "/assets";
        return c;
    }()};
};

TEST_F(StatePointerTest, EveryPointerReadsWhatTheWholeDumpHoldsThere) {
    const nlohmann::ordered_json whole = dumpState(engine, false);
    std::vector<std::string> pointers = {"",
                                         "/objects",
                                         "/objects/Nobody",
                                         "/objects/Nobody/text",
                                         "/objects/A#3/text",
                                         "/objects/Going/text",
                                         "/objects/A~1B~1C/text",
                                         "/store/Cash",
                                         "/store",
                                         "/frame",
                                         "/scene",
                                         "/log"};
    // Each listed object, whole and by field.
    for (const auto& [key, record] : whole["objects"].items()) {
        std::string escaped;
        for (char ch : key) escaped += ch == '/' ? "~1" : ch == '~' ? "~0" : std::string(1, ch);
        pointers.push_back("/objects/" + escaped);
        pointers.push_back("/objects/" + escaped + "/text");
        pointers.push_back("/objects/" + escaped + "/components/TextWidget/text");
    }
    ASSERT_TRUE(whole["objects"].contains("A#2#2")) << "the fixture must repeat a listing";
    ASSERT_TRUE(whole["objects"].contains("x/y#2")) << "the fixture must repeat a path";
    for (const std::string& p : pointers) {
        SCOPED_TRACE(p);
        const nlohmann::ordered_json::json_pointer ptr(p);
        const nlohmann::ordered_json part = dumpStateFor(engine, p);
        ASSERT_EQ(part.contains(ptr), whole.contains(ptr));
        if (whole.contains(ptr)) {
            EXPECT_EQ(part.at(ptr), whole.at(ptr));
        }
    }
}

TEST_F(StatePointerTest, OneObjectsPointerWritesThatObjectAlone) {
    const nlohmann::ordered_json part = dumpStateFor(engine, "/objects/A#2/text");
    ASSERT_EQ(part["objects"].size(), 1u);
    EXPECT_EQ(part["objects"]["A#2"]["text"], "second A");
    EXPECT_EQ(dumpStateFor(engine, "/objects/x~1y#2/text")["objects"]["x/y#2"]["text"],
              "named x/y");
    EXPECT_FALSE(dumpStateFor(engine, "/store/Cash").contains("objects"));
}

}  // namespace
}  // namespace ts::app
