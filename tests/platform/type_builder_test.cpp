// The type builder: a type composed of parts takes each part's table whole, numbered families
// sized by content are fields and operations of their own, and a name is registered only once.
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/type_registry.h"

namespace ts::testing {
namespace {

// A part with its own table, as the vehicle's controller is.
class Part : public Component {
  public:
    float torque = 0.0f;
    int started = 0;
    void Start() { ++started; }
    static void describe(TypeBuilder<Part>& t) {
        t.field("torque", &Part::torque).op("Start", &Part::Start);
    }
};

// The composed type: the part's table, its own members and a numbered family.
class Whole final : public Part {
  public:
    int cash = 0;
    std::vector<Ref<SceneObject>> buttons;  // Button1 …, by number
    std::vector<int> pressed;               // the number each Press<N> was called with
    static void describe(TypeBuilder<Whole>& t, int family) {
        t.include<Part>().field("cash", &Whole::cash);
        for (int n = 1; n <= family; ++n) {
            t.element("Button" + std::to_string(n), &Whole::buttons, static_cast<std::size_t>(n));
            t.op("Press" + std::to_string(n), [n](Whole& w) { w.pressed.push_back(n); });
        }
    }
};

class TypeBuilderTest : public EngineTest {
  protected:
    void addWhole(int family) {
        TypeBuilder<Whole> b(engine_->types().add<Whole>("Whole"));
        Whole::describe(b, family);
    }
};

TEST_F(TypeBuilderTest, ACompositeTakesItsPartsTableAndItsFamilyFromContent) {
    addWhole(3);
    const TypeInfo& info = *engine_->types().find("Whole");
    std::vector<std::string> fields, ops;
    for (const FieldInfo& f : info.fields) fields.push_back(f.name);
    for (const OpInfo& o : info.ops) ops.push_back(o.name);
    EXPECT_EQ(fields,
              (std::vector<std::string>{"torque", "cash", "Button1", "Button2", "Button3"}));
    EXPECT_EQ(ops, (std::vector<std::string>{"Start", "Press1", "Press2", "Press3"}));

    writeAsset("Scenes/S.json", R"({"objects": [
      {"name": "Shop", "components": [{"type": "Whole", "torque": 800, "cash": 5,
                                       "Button3": "Shop/Third"}],
       "children": [{"name": "Third"}]}]})");
    ASSERT_TRUE(engine_->loadSceneNow("S"));
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 0u);
    SceneObject& shop = *engine_->find("Shop");
    Whole& whole = *shop.getComponent<Whole>();
    EXPECT_EQ(whole.torque, 800.0f) << "the part's field, set through the composite";
    EXPECT_EQ(whole.cash, 5);
    // Reading one member of the family grows the vector to hold it; the others read back empty.
    ASSERT_EQ(whole.buttons.size(), 4u);
    EXPECT_EQ(whole.buttons[3].get(), engine_->find("Shop/Third"));
    EXPECT_EQ(info.field("Button3")->write(whole), "Shop/Third");
    EXPECT_TRUE(info.field("Button1")->write(whole).is_null());
    whole.buttons.clear();
    EXPECT_TRUE(info.field("Button3")->write(whole).is_null()) << "beyond the vector: empty";

    EXPECT_TRUE(engine_->callOperation(shop, "Whole", "Start"));
    EXPECT_TRUE(engine_->callOperation(shop, "Whole", "Press2"));
    EXPECT_TRUE(engine_->callOperation(shop, "Whole", "Press3"));
    EXPECT_FALSE(engine_->callOperation(shop, "Whole", "Press4"));
    EXPECT_EQ(whole.started, 1);
    EXPECT_EQ(whole.pressed, (std::vector<int>{2, 3}));
}

// A second registration of a name would leave the first unreachable from every file: the
// program stops at once, naming the type and the name.
class Twice : public Component {
  public:
    bool useLayer = true;
    float torque = 0.0f;
    void Go() {}
};

TEST(TypeBuilderDeathTest, ANameRegisteredTwiceIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto registerTwice = [](auto describe) {
        TypeRegistry types;
        TypeBuilder<Twice> b(types.add<Twice>("Twice"));
        describe(b);
    };
    EXPECT_DEATH(registerTwice([](TypeBuilder<Twice>& t) {
                     t.field("useLayer", &Twice::useLayer)
                         .field("torque", &Twice::torque)
                         .field("useLayer", &Twice::useLayer);
                 }),
                 "Twice: the field \"useLayer\" is registered twice");
    EXPECT_DEATH(registerTwice([](TypeBuilder<Twice>& t) {
                     t.field("torque", &Twice::torque).field("torque", &Twice::useLayer);
                 }),
                 "Twice: the field \"torque\" is registered twice");
    EXPECT_DEATH(registerTwice([](TypeBuilder<Twice>& t) {
                     t.op("Go", &Twice::Go).op("Go", std::function<void(Twice&)>([](Twice&) {}));
                 }),
                 "Twice: the operation \"Go\" is registered twice");
    EXPECT_DEATH(
        {
            TypeRegistry types;
            types.add<Twice>("Twice");
            types.add<Part>("Twice");
        },
        "the component type \"Twice\" is registered twice");
    // A field and an operation may share a name: they are looked up apart.
    registerTwice(
        [](TypeBuilder<Twice>& t) { t.field("Go", &Twice::useLayer).op("Go", &Twice::Go); });
}

}  // namespace
}  // namespace ts::testing
