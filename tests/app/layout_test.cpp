// Every screen of a level at the desktop's four window shapes and on a phone's screen held either
// way, judged on the rectangles the UI itself draws and hit-tests (render::widgetRect, buttonAt,
// dashboardShown): no two buttons a press can reach overlap, every shown button lies inside the
// window, the dashboard covers no button or panel (and has its room during a run), while a modal
// panel is up nothing beneath it takes a press while everything in it does, and on the phone
// every button a press can reach is at least a fingertip each way.
//
// The walk is a table: each screen is the script that reaches it on a fresh game (with what the
// store or the engine needs first), and a pager's screen is checked on every page its forward
// arrows reach, so pages added to the garage or the level selector join by themselves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "in_process_game.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"
#include "render/canvas.h"
#include "render/desktop_shell.h"

namespace ts::app {
namespace {

using render::ScreenRect;

struct Shape {
    const char* name;
    glm::vec2 size;  // window points (CSS pixels in a browser)
};
// The desktop's window shapes, then phones' screens (a common one held both ways, and the
// narrowest common one), where every button a press can reach must also be a fingertip each
// way.
constexpr Shape kShapes[] = {{"16:9", {1920, 1080}},         {"4:3", {1024, 768}},
                             {"21:9", {2520, 1080}},         {"9:16", {720, 1280}},
                             {"phone portrait", {390, 844}}, {"phone landscape", {844, 390}},
                             {"narrow phone", {360, 780}}};

using Walk = InProcessGame;

struct Screen {
    const char* name;
    std::function<bool(Walk&)> reach;  // from a fresh game; false when it could not
    const char* pager = nullptr;       // its pages' arrows "NextK" are children of this path
    bool dashboard = false;            // the dashboard must have its room here
};

bool script(Walk& w, const std::string& s) {
    return w.run(s);
}

const std::string kStart = "load Level1\nframes 3\n";
const std::string kRun = kStart + "click PlayBut\nframes 1\npointer down\nwait 4\n";

const Screen kScreens[] = {
    {"main", [](Walk& w) { return script(w, kStart); }},
    {"hold cue", [](Walk& w) { return script(w, kStart + "click PlayBut\nframes 2\n"); }},
    {"run", [](Walk& w) { return script(w, kRun); }, nullptr, true},
    {"finish", [](Walk& w) { return script(w, kRun + "wait 30\npointer up\nframes 2\n"); }},
    {"photo finish",
     [](Walk& w) {
         w.engine().settings().cinematics = true;
         return script(w, kRun + "wait 18\nframes 30\n") &&
                w.engine().find("Canvas/Photo Finish") != nullptr;
     }},
    {"garage", [](Walk& w) { return script(w, kStart + "click OpenGarage\nwait 0.2\n"); },
     "Canvas/Garage"},
    {"tuning",
     [](Walk& w) {
         return script(w,
                       kStart + "click OpenGarage\nwait 0.2\nclick Canvas/Garage/Tune\nframes 2\n");
     }},
    {"levels", [](Walk& w) { return script(w, kStart + "click OpenLevels\nframes 2\n"); },
     "Canvas/Levels"},
    {"settings", [](Walk& w) { return script(w, kStart + "click OpenSettings\nframes 2\n"); }},
    {"links", [](Walk& w) { return script(w, kStart + "click OpenLinks\nframes 2\n"); }},
    {"rating",
     [](Walk& w) {
         w.engine().store().setInt("rate", 4);  // the fifth start opens it
         return script(w, kStart) && w.engine().find("Canvas/RatePanel") != nullptr;
     }},
    {"ending",
     [](Walk& w) {
         if (!script(w, "load Level6\nframes 3\nclick PlayBut\nframes 1\n")) return false;
         w.finishAt("Finish5", 350.0f);
         // (the finish panel slides in for 0.4 s first)
         return script(w, "wait 0.6\n") && w.engine().find("Canvas/Ending") != nullptr;
     }},
    {"pause", [](Walk& w) { return script(w, kRun + "focus lost\nframes 1\n"); }},
    {"quit over a run",
     [](Walk& w) { return script(w, kRun + "key down escape\nkey up escape\nframes 1\n"); },
     nullptr, true},
};

bool overlap(const ScreenRect& a, const ScreenRect& b) {
    const float w = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
    const float h = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
    return w > 0.5f && h > 0.5f;
}

bool hasArea(const ScreenRect& r) {
    return r.size().x > 0.0f && r.size().y > 0.0f;
}

// The shown buttons (backdrops included), in hierarchy order.
std::vector<Button*> shownButtons(EngineContext& engine) {
    std::vector<Button*> out;
    for (Button* b : engine.findComponents<Button>())
        if (b->isActive()) out.push_back(b);
    return out;
}

void checkLayout(EngineContext& engine, const Screen& screen, const std::string& where) {
    const SceneObject* modal = topModal(engine);
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(where + " at " + shape.name);
        const glm::vec2 win = shape.size;
        const auto buttons = shownButtons(engine);
        std::vector<Button*> live;  // what a press may reach
        for (Button* b : buttons) {
            const ScreenRect r = render::widgetRect(b->object(), win);
            if (!hasArea(r)) continue;
            EXPECT_TRUE(r.min.x >= -0.5f && r.min.y >= -0.5f && r.max.x <= win.x + 0.5f &&
                        r.max.y <= win.y + 0.5f)
                << b->object().path() << " reaches outside the window";
            if (b->actionCount() == 0) continue;  // a panel's backdrop
            if (!modal || insidePanel(b->object(), *modal)) {
                live.push_back(b);
                if (render::compactWindow(win)) {
                    EXPECT_GE(r.size().x, render::kFingerPoints)
                        << b->object().path() << " is narrower than a finger: " << r.size().x;
                    EXPECT_GE(r.size().y, render::kFingerPoints)
                        << b->object().path() << " is shorter than a finger: " << r.size().y;
                }
            } else {
                // Beneath the modal panel: no press reaches it, anywhere on it.
                const glm::vec2 c = r.center(), q = r.size() * 0.3f;
                for (const glm::vec2 at :
                     {c, c - q, c + q, c + glm::vec2(q.x, -q.y), c + glm::vec2(-q.x, q.y)})
                    EXPECT_NE(render::buttonAt(engine, at, win), b)
                        << b->object().path() << " takes a press under " << modal->path();
            }
        }
        for (std::size_t i = 0; i < live.size(); ++i) {
            const ScreenRect a = render::widgetRect(live[i]->object(), win);
            // Pressed where it is drawn: nothing covers its middle.
            EXPECT_EQ(render::buttonAt(engine, a.center(), win), live[i])
                << live[i]->object().path() << " cannot be pressed at its middle";
            for (std::size_t j = i + 1; j < live.size(); ++j)
                EXPECT_FALSE(overlap(a, render::widgetRect(live[j]->object(), win)))
                    << live[i]->object().path() << " overlaps " << live[j]->object().path();
        }
        const bool dash = render::dashboardShown(engine, win);
        if (screen.dashboard) {
            EXPECT_TRUE(dash) << "the dashboard has no room";
        }
        if (dash) {
            for (Button* b : buttons)
                EXPECT_FALSE(
                    overlap(render::dashboardRect(win), render::widgetRect(b->object(), win)))
                    << "the dashboard covers " << b->object().path();
        }
    }
}

// The forward arrow of the pager's page shown now, if any.
Button* nextArrow(EngineContext& engine, const std::string& pager) {
    const SceneObject* p = engine.find(pager);
    if (!p) return nullptr;
    for (std::size_t i = 0; i < p->childCount(); ++i) {
        const SceneObject& c = p->child(i);
        if (c.activeInHierarchy() && c.name().rfind("Next", 0) == 0)
            if (Button* b = c.getComponent<Button>(); b && b->interactable) return b;
    }
    return nullptr;
}

TEST(Layout, EveryScreenAtEveryWindowShapeKeepsItsButtonsApartInsideAndPressable) {
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        Walk walk;
        ASSERT_TRUE(screen.reach(walk)) << "could not reach the screen";
        checkLayout(walk.engine(), screen, screen.name);
        if (!screen.pager) continue;
        int pages = 1;
        while (Button* next = nextArrow(walk.engine(), screen.pager)) {
            next->click();
            ASSERT_TRUE(walk.run("wait 0.2\n"));
            ++pages;
            checkLayout(walk.engine(), screen,
                        std::string(screen.name) + " page " + std::to_string(pages));
            ASSERT_LT(pages, 100) << "the pager never ends";
        }
        EXPECT_GT(pages, 1) << "the pager turned no page";
    }
}

}  // namespace
}  // namespace ts::app
