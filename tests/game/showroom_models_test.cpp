// The garage's display models on the game's own level scenes: while the garage is open exactly
// one car model is drawn, the one of the page shown, built from that car's template (its body and
// wheels in its paint and proportions, and nothing that drives or collides), turning on its stand
// every frame, under the card of that car's file (its name in its paint, its kind, and figures
// measured on the level); it stands
// in the open middle of the panel in front of the pre-run camera in every level, and nothing of
// the garage is drawn once the panel is closed.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "app/measured_runs.h"
#include "core/format.h"
#include "game_fixture.h"
#include "menus/car_card.h"
#include "platform/mesh/mesh_renderer.h"
#include "scene/scene_helpers.h"

namespace ts::game_testing {
namespace {

using Json = nlohmann::json;

constexpr glm::vec2 kCanvas{1920.0f, 1080.0f};  // the interface's reference canvas
constexpr int kPageTurnFrames = 8;              // > the 0.1 s a page waits, at 0.02 s a frame

// What a car template draws, read from its file: the body and the wheel models.
struct TemplateLook {
    glm::vec3 bodySize{0.0f};
    std::string bodyStyle;
    glm::vec4 bodyArches{0.0f};
    glm::vec4 bodyColor{0.0f};
    std::vector<float> wheelRadii;
    std::string cardName;  // the CarCard's title and kind
    std::string kind;
};

TemplateLook templateLook(int car) {
    const Json t = shippedCar(car);
    TemplateLook look;
    const Json& body = meshOf(childNamed(childNamed(t, "Chassis"), "Body"));
    for (int i = 0; i < 3; ++i) look.bodySize[i] = body.at("size")[i].get<float>();
    look.bodyStyle = body.value("style", "");
    for (int i = 0; i < 4; ++i) look.bodyArches[i] = body.at("arches")[i].get<float>();
    for (int i = 0; i < 4; ++i) look.bodyColor[i] = body.at("color")[i].get<float>();
    // Each wheel's tyre and what it carries (its rim), in that order.
    for (const Json& w : childNamed(t, "Wheel Models").at("children")) {
        look.wheelRadii.push_back(meshOf(w).at("radius").get<float>());
        for (const Json& part : w.value("children", Json::array()))
            look.wheelRadii.push_back(meshOf(part).at("radius").get<float>());
    }
    for (const Json& c : t.at("components"))
        if (c.at("type") == "CarCard") {
            look.cardName = c.at("name");
            look.kind = c.at("kind");
        }
    return look;
}

void collect(SceneObject& o, std::vector<SceneObject*>& out, bool underCar) {
    if (!o.activeInHierarchy()) return;
    underCar = underCar || o.getComponent<VTX_CarControllerV3>() != nullptr;
    if (auto* m = o.getComponent<MeshRenderer>(); m && m->meshKind == "carBody" && !underCar)
        out.push_back(&o);
    for (std::size_t i = 0; i < o.childCount(); ++i) collect(o.child(i), out, underCar);
}

bool isBelow(const SceneObject& o, const SceneObject& ancestor) {
    for (const SceneObject* p = o.parent(); p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

// The turning part of a display model: the nearest object above the body that spins.
SceneObject* turntableOf(SceneObject& body) {
    for (SceneObject* p = &body; p; p = p->parent())
        if (p->getComponent<Rotate>()) return p;
    return nullptr;
}

void meshesBelow(SceneObject& o, std::vector<MeshRenderer*>& out) {
    if (auto* m = o.getComponent<MeshRenderer>()) out.push_back(m);
    for (std::size_t i = 0; i < o.childCount(); ++i) meshesBelow(o.child(i), out);
}

// Every component type in a subtree that is neither a mesh nor the spin.
void otherComponents(const SceneObject& o, std::vector<std::string>& out) {
    for (std::size_t i = 0; i < o.componentCount(); ++i) {
        const std::string type(o.component(i).typeName());
        if (type != "MeshRenderer" && type != "Rotate") out.push_back(o.path() + ": " + type);
    }
    for (std::size_t i = 0; i < o.childCount(); ++i) otherComponents(o.child(i), out);
}

float yawDegrees(const SceneObject& o) {
    const glm::vec3 f = o.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

class ShowroomModelsTest : public GameTest {
  protected:
    // The cards' runs measured as the game measures them, at once.
    ShowroomModelsTest() {
        app::balance::Settings measuring;
        measuring.app.assetsDir = std::string(TS_SOURCE_DIR) + "/assets";
        engine_->addSystem<app::MeasuredRuns>(*engine_, measuring,
                                              app::MeasuredRuns::Mode::Immediate);
    }
    // Car bodies drawn that belong to no car: the display models on show.
    std::vector<SceneObject*> displayModels() const {
        std::vector<SceneObject*> out;
        for (const auto& root : engine_->roots()) collect(*root, out, false);
        return out;
    }
    void press(const std::string& path) {
        SceneObject* o = engine_->find(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->getComponent<Button>()->click()) << path;
    }
    void openGarage() {
        ASSERT_TRUE(tagged("OpenGarage").getComponent<Button>()->click());
        frames(1);
    }

    // The one display model on show is car `k`'s, part of its page, and only drawn.
    void expectOnlyModelOf(int k) {
        const auto models = displayModels();
        ASSERT_EQ(models.size(), 1u) << "car " << k;
        SceneObject& body = *models.front();
        SceneObject* page = engine_->find("Canvas/Garage/Car" + std::to_string(k));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(isBelow(body, *page)) << body.path() << " is not on car " << k << "'s page";

        const TemplateLook want = templateLook(k);
        const MeshRenderer& drawn = *body.getComponent<MeshRenderer>();
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(drawn.size[i], want.bodySize[i]) << k;
        EXPECT_EQ(drawn.style, want.bodyStyle) << k;
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(drawn.arches[i], want.bodyArches[i]) << k;
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(drawn.color[i], want.bodyColor[i]) << k;

        SceneObject* turntable = turntableOf(body);
        ASSERT_NE(turntable, nullptr) << "car " << k << "'s model does not turn";
        std::vector<MeshRenderer*> meshes;
        meshesBelow(*turntable, meshes);
        std::vector<float> wheels;
        for (MeshRenderer* m : meshes)
            if (m->meshKind == "cylinder") wheels.push_back(m->radius);
        EXPECT_EQ(wheels, want.wheelRadii) << "car " << k << "'s wheels";
        std::vector<std::string> others;
        otherComponents(*turntable, others);
        EXPECT_TRUE(others.empty())
            << "the display model of car " << k << " carries " << ::testing::PrintToString(others);
        // The page's card is the one in the car's file: the title in the body's paint (lifted
        // until it reads), the kind first among the facts, and the figures measured on this level.
        const TextWidget& name = *page->find("Name")->getComponent<TextWidget>();
        EXPECT_EQ(name.text, want.cardName) << k;
        EXPECT_EQ(name.color, readableTitleColour(want.bodyColor)) << k;
        const std::string& facts = page->find("Facts")->getComponent<TextWidget>()->text;
        EXPECT_TRUE(facts.starts_with(want.kind + " \u00b7 ")) << "car " << k << ": " << facts;
        const std::string& figures = page->find("Stats")->getComponent<TextWidget>()->text;
        EXPECT_TRUE(figures.starts_with("FINISHES LEVEL 1 AT ")) << "car " << k << ": " << figures;
    }

    // Where the player camera puts a world point on the reference canvas (centre (0, 0), y
    // down), at the canvas's own 16:9.
    glm::vec2 onCanvas(const glm::vec3& world) {
        SceneObject& cam = tagged("PlayerCam");
        const glm::vec3 local = cam.inverseTransformDirection(world - cam.position());
        const float t = std::tan(glm::radians(cam.getComponent<Camera>()->fieldOfView) * 0.5f);
        EXPECT_GT(local.z, 0.0f) << "behind the camera";
        const float ndcX = local.x / local.z / (t * kCanvas.x / kCanvas.y);
        const float ndcY = local.y / local.z / t;
        return {ndcX * kCanvas.x * 0.5f, -ndcY * kCanvas.y * 0.5f};
    }
};

// A rectangle on the canvas (centre (0, 0), y down) from a UI rect.
struct CanvasRect {
    glm::vec2 min, max;
    bool contains(glm::vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};
CanvasRect canvasRect(const UiRect& r) {
    const glm::vec2 centre = r.anchor * kCanvas - kCanvas * 0.5f + r.position;
    return {centre - r.size * 0.5f, centre + r.size * 0.5f};
}

TEST_F(ShowroomModelsTest, PagingOneToTenAndBackShowsOnlyThePagesModelTurning) {
    load("Level1");
    EXPECT_TRUE(displayModels().empty()) << "a display model is drawn with the garage closed";
    openGarage();
    expectOnlyModelOf(1);
    auto turns = [&](int k) {
        SceneObject* turntable = turntableOf(*displayModels().front());
        ASSERT_NE(turntable, nullptr);
        const float step = turntable->getComponent<Rotate>()->rotatespeed * 180.0f;
        EXPECT_GT(step, 0.0f);
        const glm::vec3 before = turntable->forward();
        const float yaw = yawDegrees(*turntable);
        frames(1);
        float turned = yawDegrees(*turntable) - yaw;
        if (turned > 180.0f) turned -= 360.0f;
        if (turned < -180.0f) turned += 360.0f;
        EXPECT_NEAR(turned, step, 1e-3f) << "car " << k << " per frame";
        EXPECT_NEAR(turntable->forward().y, before.y, 1e-5f) << "it turns about the vertical";
    };
    turns(1);
    for (int k = 2; k <= 10; ++k) {
        press("Canvas/Garage/Next" + std::to_string(k));
        frames(kPageTurnFrames);
        expectOnlyModelOf(k);
        turns(k);
    }
    for (int k = 9; k >= 1; --k) {
        press("Canvas/Garage/Back" + std::to_string(k));
        frames(kPageTurnFrames);
        expectOnlyModelOf(k);
        turns(k);
    }
    // The tuning panel takes the garage's place, and closing the garage takes the model away.
    press("Canvas/Garage/Tune");
    frames(1);
    EXPECT_TRUE(displayModels().empty()) << "drawn behind the tuning panel";
    press("Canvas/Tuning/Close");
    frames(1);
    expectOnlyModelOf(1);
    press("Canvas/Garage/Close");
    frames(1);
    EXPECT_TRUE(displayModels().empty()) << "drawn after the garage closed";
}

// Each card's figures are its car's own run, measured as the balance report plays it: on the level
// the garage is opened in, with the upgrades the player bought, so every number is one that car
// reaches there (and not its top speed).
TEST_F(ShowroomModelsTest, EachCardShowsItsCarsMeasuredRunOnThePlayersLevelWithItsUpgrades) {
    store().setInt("lockedlvl2", 1);
    store().setInt("EngineLevel", 3);
    store().setInt("BoostLevel", 1);
    load("Level2");
    openGarage();
    app::balance::Settings settings;
    settings.app.assetsDir = std::string(TS_SOURCE_DIR) + "/assets";
    settings.app.seed = 1;
    for (int k = 1; k <= 10; ++k) {
        if (k > 1) {
            press("Canvas/Garage/Next" + std::to_string(k));
            frames(kPageTurnFrames);
        }
        const app::balance::RunResult run = app::balance::playRun(settings, {k, 2, 3, 1, 0});
        ASSERT_TRUE(run.error.empty()) << run.error;
        ASSERT_TRUE(run.finished) << "car " << k;
        char zeroTo100[16];
        std::snprintf(zeroTo100, sizeof zeroTo100, "%.1f", run.zeroTo100Seconds);
        const std::string& shown = engine_->find("Canvas/Garage/Car" + std::to_string(k) + "/Stats")
                                       ->getComponent<TextWidget>()
                                       ->text;
        EXPECT_EQ(shown, "FINISHES LEVEL 2 AT " + formatF0(run.finishKmh) +
                             " KM/H   0-100 KM/H IN " + zeroTo100 + " S")
            << "car " << k;
    }
}

// The picture of a display model as it turns: the sweep of its body (a circle through the body's
// corners, at its top and bottom) and the rim of its stand (the round meshes of its page that do
// not turn), as points in the world.
std::vector<glm::vec3> sweep(SceneObject& body, SceneObject& turntable, SceneObject& page) {
    std::vector<glm::vec3> points;
    auto ring = [&points](glm::vec3 centre, float radius, float y0, float y1) {
        for (int a = 0; a < 16; ++a) {
            const float angle = glm::radians(22.5f * static_cast<float>(a));
            const glm::vec3 out = radius * glm::vec3(std::sin(angle), 0.0f, std::cos(angle));
            for (float y : {y0, y1}) points.push_back(glm::vec3(centre.x, y, centre.z) + out);
        }
    };
    const glm::vec3 half = body.getComponent<MeshRenderer>()->size * body.lossyScale() * 0.5f;
    ring(turntable.position(), std::sqrt(half.x * half.x + half.z * half.z),
         body.position().y - half.y, body.position().y + half.y);
    std::vector<MeshRenderer*> meshes;
    meshesBelow(page, meshes);
    for (MeshRenderer* m : meshes) {
        SceneObject& o = m->object();
        if (m->meshKind != "cylinder" || &o == &turntable || isBelow(o, turntable)) continue;
        const float scale = o.lossyScale().y;
        const glm::vec3 c = o.position();
        ring(c, m->radius * scale, c.y - m->width * scale * 0.5f, c.y + m->width * scale * 0.5f);
    }
    return points;
}

class ShowroomInEveryLevel : public ShowroomModelsTest,
                             public ::testing::WithParamInterface<int> {};

// With the car standing before its run and the camera settled behind it, the first and the last
// car's model, turned any way, and its stand lie inside the page's window, about its centre, and
// no panel, card or button of the interface is drawn over them.
TEST_P(ShowroomInEveryLevel, TheModelStandsCentredInTheOpenWindow) {
    load("Level" + std::to_string(GetParam()));
    openGarage();
    seconds(1.0f);
    for (int k : {1, 10}) {
        if (k == 10)
            for (int n = 2; n <= 10; ++n) {
                press("Canvas/Garage/Next" + std::to_string(n));
                frames(kPageTurnFrames);
            }
        SCOPED_TRACE("car " + std::to_string(k));
        const auto models = displayModels();
        ASSERT_EQ(models.size(), 1u);
        SceneObject& body = *models.front();
        SceneObject* turntable = turntableOf(body);
        ASSERT_NE(turntable, nullptr);
        SceneObject& page = *engine_->find("Canvas/Garage/Car" + std::to_string(k));
        const CanvasRect window = canvasRect(*page.getComponent<UiRect>());
        const glm::vec2 size = window.max - window.min;
        const glm::vec2 middle = (window.min + window.max) * 0.5f;

        glm::vec2 lo(1e9f), hi(-1e9f);
        for (const glm::vec3& p : sweep(body, *turntable, page)) {
            const glm::vec2 at = onCanvas(p);
            EXPECT_TRUE(window.contains(at))
                << "(" << at.x << ", " << at.y << ") is off the window";
            lo = glm::min(lo, at);
            hi = glm::max(hi, at);
        }
        // Centred, and large enough to be seen: over a third of the window's height.
        const glm::vec2 centre = (lo + hi) * 0.5f;
        EXPECT_LT(std::abs(centre.x - middle.x), 0.05f * size.x) << centre.x;
        EXPECT_LT(std::abs(centre.y - middle.y), 0.1f * size.y) << centre.y;
        EXPECT_GT(hi.y - lo.y, size.y / 3.0f);

        const glm::vec2 seen = onCanvas(body.position());
        std::vector<std::string> covering;
        for (Button* b : engine_->findComponents<Button>())
            if (auto* r = b->object().getComponent<UiRect>(); r && canvasRect(*r).contains(seen))
                covering.push_back(b->object().path());
        EXPECT_TRUE(covering.empty())
            << "drawn over the model: " << ::testing::PrintToString(covering);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ShowroomInEveryLevel, ::testing::Range(1, 7),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Level" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace ts::game_testing
