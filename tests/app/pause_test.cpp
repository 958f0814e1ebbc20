// Pause: Esc during a run, or the window losing its focus, stops game time until the player goes
// on (the quit confirm, or the pause panel, is drawn over the standing run); outside a run they
// change nothing. A modal panel takes every press.
#include <gmock/gmock.h>

#include "in_process_game.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"
#include "render/desktop_shell.h"

namespace ts::app {
namespace {

const std::string kRun = "load Level1\nframes 3\nclick PlayBut\nframes 1\npointer down\nwait 4\n";

struct Pause {
    const char* name;
    const char* stop;   // what stops the run
    const char* goOn;   // what lets it go on
    const char* panel;  // what is drawn over the standing run (the quit confirm: none)
};

TEST(Pause, EscOrALostFocusStopsARunUntilThePlayerGoesOn) {
    const Pause ways[] = {
        {"Esc", "key down escape\nkey up escape\n", "key down escape\nkey up escape\n", nullptr},
        {"the confirm's No", "key down escape\nkey up escape\n",
         "pad connect\npad button dpright "
         "down\npad button dpright up\n"
         "pad button a down\n",
         nullptr},
        {"a lost focus", "focus lost\n", "click Canvas/Pause/Close\n", "Canvas/Pause"},
        {"a lost focus, then Esc", "focus lost\n", "key down escape\nkey up escape\n",
         "Canvas/Pause"},
    };
    for (const Pause& way : ways) {
        SCOPED_TRACE(way.name);
        InProcessGame game;
        ASSERT_TRUE(game.run(kRun));
        ASSERT_TRUE(game.run(way.stop));
        const double at = game.engine().time().time;
        const glm::vec3 where = game.car()->object().position();
        ASSERT_TRUE(game.run("wait 2\n"));
        EXPECT_EQ(game.engine().time().time, at) << "game time went on";
        EXPECT_EQ(game.car()->object().position(), where) << "the car drove on";
        if (way.panel) {
            EXPECT_NE(game.engine().find(way.panel), nullptr);
        }
        ASSERT_TRUE(game.run(way.goOn));
        ASSERT_TRUE(game.run("pointer down\nwait 1\n"));
        EXPECT_GT(game.engine().time().time, at + 0.9);
        EXPECT_GT(game.car()->object().position().z, where.z + 5.0f) << "the run did not go on";
        if (way.panel) {
            EXPECT_EQ(game.engine().find(way.panel), nullptr);
        }
    }
}

TEST(Pause, OutsideARunNothingStops) {
    InProcessGame game;
    ASSERT_TRUE(game.run("load Level1\nframes 3\nfocus lost\nframes 1\n"));
    EXPECT_EQ(game.engine().find("Canvas/Pause"), nullptr);
    const double at = game.engine().time().time;
    ASSERT_TRUE(
        game.run("key down escape\nkey up escape\nexpect /window/quitConfirm true\n"
                 "expect /window/paused false\nwait 1\n"));
    EXPECT_GT(game.engine().time().time, at + 0.9) << "the menus stood still";
    // After the finish the run is over: a lost focus pauses nothing.
    game.finishAt("Finish1", 200.0f);
    ASSERT_TRUE(
        game.run("key down escape\nkey up escape\nframes 1\nfocus lost\nframes 1\n"
                 "expect /window/paused false\n"));
}

// The rating prompt comes up over the shop: nothing beneath it can be pressed, focused or paged
// while it is up (an engine upgrade was once bought with it on the screen), and its LATER, which
// Esc presses, gives the screen back.
TEST(Modal, APromptTakesEveryPressWhileItIsUp) {
    InProcessGame game;
    game.engine().store().setInt("rate", 4);     // the rating prompt opens at this start
    game.engine().store().setInt("Cash", 1000);  // the engine upgrade can be bought
    ASSERT_TRUE(game.run("load Level1\nframes 3\nexpect /objects/Canvas~1RatePanel/shown true\n"));
    EngineContext& e = game.engine();
    const glm::vec2 window(1280, 720);
    const auto centreOf = [&](const char* path) {
        return render::widgetRect(*e.find(path), window).center();
    };
    for (const char* beneath : {"Canvas/Pre-run/Play", "Canvas/Pre-run/EngineUpgradeBut"}) {
        const Button* b = e.find(beneath)->getComponent<Button>();
        EXPECT_NE(render::buttonAt(e, centreOf(beneath), window), b) << beneath;
        EXPECT_FALSE(render::canTakeFocus(e, *b, window)) << beneath;
    }
    render::DesktopShell shell;
    for (const render::Direction d :
         {render::Direction::Down, render::Direction::Down, render::Direction::Left,
          render::Direction::Right, render::Direction::Up}) {
        shell.moveFocus(e, d, window);
        const Button* f = shell.focus(e, window);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(insidePanel(f->object(), *e.find("Canvas/RatePanel")))
            << "the focus left the prompt for " << f->object().path();
    }
    shell.back(e);  // Esc: its LATER
    EXPECT_FALSE(shell.asking());
    ASSERT_TRUE(game.run("frames 1\n"));
    EXPECT_EQ(e.find("Canvas/RatePanel"), nullptr);
    EXPECT_EQ(render::buttonAt(e, centreOf("Canvas/Pre-run/Play"), window),
              e.find("Canvas/Pre-run/Play")->getComponent<Button>());
}

}  // namespace
}  // namespace ts::app
