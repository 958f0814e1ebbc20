// The game in a web page: the web build's main (docs/web.md).
//
// The page (web/shell.html) hands over its address's parameters as "name=value" words. main()
// builds the game, loads the start scene and gives the browser one function to call per
// animation frame; the game then lives as long as the page. Each call is one turn of the
// desktop's frame loop: the window's events, EngineContext::frame, drawing. A script
// (`?script=Scripts/demo.txt`, or its text in `?scriptText=`) plays first, through the same
// script driver as on the desktop, printing to the browser's console; then the page is the
// game.
//
// Progress is the desktop's SQLite store in the page's memory file system, written behind the
// game by a call each frame (a page has no threads), each write copied into the browser's
// storage (platform/web/browser_storage.h); hiding or closing the page writes it at once.
//
// In this file: the page's JavaScript calls; PageArgs (the address's parameters) and their
// parsing; WebSession: start, the script, one frame (play, script, bench), saving and stopping;
// the console's print, where and buttons; main.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "app/play_command.h"
#include "app/script_driver.h"
#include "app/script_window.h"
#include "core/format.h"
#include "platform/data_folder.h"
#include "platform/store/sqlite_store.h"
#include "platform/web/browser_storage.h"
#include "platform/widgets.h"
#include "render/desktop_shell.h"
#include "render/front_end.h"
#include "render/page_watch.h"

// The page's side (web/shell.html): the first frame's time, and a message over the game.
// The bodies are JavaScript, which the C++ formatter must leave alone.
// clang-format off
EM_JS(void, ts_page_first_frame, (), {
    if (Module.tsFirstFrame) Module.tsFirstFrame();
});
EM_JS(void, ts_page_say, (const char* text), {
    if (Module.tsNotice) Module.tsNotice(UTF8ToString(text));
});
EM_JS(void, ts_page_bench, (double mean, double p95), {
    Module.tsBench = {mean: mean, p95: p95};
});
// The frame's drawing done, for frame times that include the work WebGL queued.
EM_JS(void, ts_page_finish_drawing, (), {
    if (typeof GLctx !== 'undefined') GLctx.finish();
});
// The session's console calls, on the page's Module (see WebSession::print and where).
EM_JS(void, ts_page_set_session, (void* session), {
    Module.tsPrint = function(pointer) {
        const arg = allocateUTF8(pointer);
        const out = _ts_web_print(session, arg);
        _free(arg);
        const value = UTF8ToString(out);
        _free(out);
        return JSON.parse(value);
    };
    Module.tsWhere = function(name) {
        const arg = allocateUTF8(name);
        const out = _ts_web_where(session, arg);
        _free(arg);
        const text = UTF8ToString(out);
        _free(out);
        return text ? text.split(' ').map(Number) : null;
    };
    Module.tsButtons = function() {
        const out = _ts_web_buttons(session);
        const value = UTF8ToString(out);
        _free(out);
        return JSON.parse(value);
    };
});
// clang-format on

namespace ts::app {
namespace {

using Clock = std::chrono::steady_clock;

// The folders of the page's file system: the packed assets, and the data the browser keeps.
constexpr const char* kAssets = "/assets";
constexpr const char* kData = "/data";

// What the page's address asks for. Unknown or malformed words are said on the console and
// ignored: a player's typo in an address must not stop the game.
struct PageArgs {
    std::string script;      // a script of the packed assets ("Scripts/demo.txt")
    std::string scriptText;  // or the script itself
    std::optional<std::uint64_t> seed;
    std::string scene;
    std::string ads = "on";
    std::optional<double> adSeconds;
    std::string quality;  // "low", "high", or the saved setting
    int fps = 50;         // script frames per game second
    bool realtime = false;
    bool mute = false;
    int bench = 0;  // > 0: time this many frames at a fixed step, then play on
    // Seconds between the progress store's writes behind the game (tests lengthen it to see
    // that hiding the page saves what was not written yet).
    double saveEvery = 0.25;
};

template <class T>
bool parseNumber(std::string_view text, T& out) {
    T v{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = v;
    return true;
}

PageArgs parseArgs(int argc, char** argv) {
    PageArgs a;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word(argv[i]);
        const auto eq = word.find('=');
        const std::string_view name = word.substr(0, eq);
        const std::string_view value = eq == std::string_view::npos ? "" : word.substr(eq + 1);
        bool ok = true;
        if (name == "script") {
            a.script = value;
        } else if (name == "scriptText") {
            a.scriptText = value;
        } else if (name == "scene") {
            a.scene = value;
        } else if (name == "seed") {
            std::uint64_t s = 0;
            ok = parseNumber(value, s);
            if (ok) a.seed = s;
        } else if (name == "ads") {
            ok = parseAdStartState(std::string(value)).has_value();
            if (ok) a.ads = value;
        } else if (name == "adLength") {
            double s = 0;
            ok = parseNumber(value, s) && s >= 0 && s <= 3600;
            if (ok) a.adSeconds = s;
        } else if (name == "quality") {
            ok = value == "low" || value == "high";
            if (ok) a.quality = value;
        } else if (name == "fps") {
            ok = parseNumber(value, a.fps) && a.fps >= 1 && a.fps <= 1000;
        } else if (name == "realtime") {
            a.realtime = value != "0";
        } else if (name == "mute") {
            a.mute = value != "0";
        } else if (name == "saveEvery") {
            ok = parseNumber(value, a.saveEvery) && a.saveEvery >= 0 && a.saveEvery <= 3600;
        } else if (name == "bench") {
            ok = parseNumber(value, a.bench) && a.bench >= 0 && a.bench <= 100000;
        } else {
            std::cerr << "page: unknown parameter \"" << name << "\" ignored\n";
            continue;
        }
        if (!ok) std::cerr << "page: \"" << word << "\" is not a value it takes; ignored\n";
    }
    return a;
}

class WebSession {
  public:
    // False from ok() after saying why on the console and the page.
    explicit WebSession(const PageArgs& args);
    bool ok() const { return ok_; }
    // One turn of the frame loop: the browser calls it once per animation frame.
    void frame();
    // For the page's console and its tests (Module.tsPrint, Module.tsWhere): a value of the
    // state the script driver's `print` shows, as JSON; where a shown button is drawn ("x y",
    // window points) or nothing.
    std::string print(const std::string& pointer);
    std::string where(const std::string& name);
    // Module.tsButtons: every button a press can reach now, where the UI draws it, as JSON:
    // [{"path": ..., "rect": [left, top, right, bottom]}] in window points (CSS pixels).
    std::string buttons();

  private:
    bool startScript(const PageArgs& args);
    void stepScript(Clock::time_point start);
    void playFrame();
    void benchFrame();
    void saveEverything();
    void stop(const std::string& text);

    PageArgs args_;
    BrowserStorage storage_{kData, "ghosts/"};
    GameContext game_;
    SqliteProgressStore* store_ = nullptr;
    std::unique_ptr<render::FrontEnd> front_;
    std::unique_ptr<render::PageLeaveWatch> leave_;
    std::unique_ptr<WindowScript> window_;
    std::unique_ptr<ScriptDriver> driver_;
    std::string scriptName_;
    Clock::time_point scriptStart_{}, last_{};
    long scriptFrames_ = 0;
    std::vector<double> benchMs_;
    bool firstFrame_ = true, ok_ = false;
};

bool scripted(const PageArgs& args) {
    return !args.script.empty() || !args.scriptText.empty();
}

AppOptions appOptions(const PageArgs& args) {
    AppOptions options;
    options.assetsDir = kAssets;
    options.dataDir = kData;
    options.seed =
        args.seed.value_or(static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()));
    return options;
}

GameOptions gameOptions(const PageArgs& args, BrowserStorage& storage) {
    GameOptions game;
    game.audio = !args.mute;
    game.ads = parseAdStartState(args.ads).value_or(AdStartState::On);
    // Scripts' videos last as long as headless and in a scripted window, so they end the same.
    game.adSeconds = args.adSeconds.value_or(scripted(args) ? 0.0 : 5.0);
    game.browser = true;
    game.store.writerThread = false;
    game.store.afterSave = [&storage] { storage.save("progress.db"); };
    game.store.writeInterval =
        std::chrono::milliseconds(static_cast<long long>(args.saveEvery * 1000.0));
    return game;
}

WebSession::WebSession(const PageArgs& args)
    : args_(args), game_(makeGame(appOptions(args), gameOptions(args, storage_))) {
    EngineContext& engine = *game_.engine;
    store_ = dynamic_cast<SqliteProgressStore*>(game_.store.get());
    engine.addSystem<DataFolder>(kData).setAfterWrite(
        [this](std::string_view name) { storage_.save(name); });
    if (const std::string problem = BrowserStorage::startupProblem(); !problem.empty())
        engine.log().warning("the browser keeps no progress for this page: " + problem);

    if (!loadStartScene(engine, args.scene, args.quality)) {
        stop("The game could not start: its scene did not load (see the console).");
        return;
    }
    render::FrontEnd::Settings settings;
    // The page's canvas is sized by the page (it fills the window); SDL takes that size.
    settings.window.vsync = false;
    settings.keepFrame = scripted(args);  // scripts' screenshots read back the frame shown
    front_ = std::make_unique<render::FrontEnd>(engine, settings);
    if (!front_->error().empty()) {
        stop("This browser cannot show the game: " + front_->error());
        return;
    }
    engine.log().info("window: " + front_->window().driver() + ", " + front_->window().glVersion());
    if (!front_->warning().empty()) engine.log().warning(front_->warning());
    // Hidden or closed: the browser gives no frame after that, so progress is saved inside the
    // browser's own event.
    leave_ = std::make_unique<render::PageLeaveWatch>([this] { saveEverything(); });
    if (scripted(args) && !startScript(args)) return;
    last_ = Clock::now();
    ok_ = true;
}

bool WebSession::startScript(const PageArgs& args) {
    EngineContext& engine = *game_.engine;
    std::unique_ptr<std::istream> in;
    if (!args.scriptText.empty()) {
        scriptName_ = "scriptText";
        in = std::make_unique<std::istringstream>(args.scriptText);
    } else {
        // A script of the packed assets only: resolve() refuses paths that leave them.
        const auto path = engine.resources().resolve(args.script, "");
        auto file = path ? std::make_unique<std::ifstream>(*path, std::ios::binary) : nullptr;
        if (!file || !*file) {
            stop("There is no script \"" + args.script + "\" in the game's assets.");
            return false;
        }
        scriptName_ = args.script;
        in = std::move(file);
    }
    window_ = std::make_unique<WindowScript>(engine, *front_, args.fps, false);
    driver_ = std::make_unique<ScriptDriver>(engine, ScriptOptions{args.fps, 1280, 720}, std::cout,
                                             std::cerr);
    driver_->setWindow(window_.get());
    driver_->setStopRequested([this] { return window_->closed(); });
    driver_->start(std::move(in), scriptName_);
    scriptStart_ = Clock::now();
    return true;
}

void WebSession::frame() {
    const auto start = Clock::now();
    if (driver_)
        stepScript(start);
    else if (args_.bench > 0)
        benchFrame();
    else
        playFrame();
    if (store_) store_->writeIfDue();
    if (firstFrame_ && front_ && front_->drawnAny()) {
        firstFrame_ = false;
        ts_page_first_frame();
    }
}

// As fast as the page draws, a few frames per turn, though never holding the page for much
// more than one display frame; with `realtime`, at the script's own pace.
void WebSession::stepScript(Clock::time_point start) {
    std::optional<int> rc;
    if (args_.realtime) {
        const double elapsed = std::chrono::duration<double>(start - scriptStart_).count();
        const long due = static_cast<long>(elapsed * args_.fps) - scriptFrames_;
        const int frames = static_cast<int>(std::clamp(due, 0L, 4L));
        if (frames > 0) rc = driver_->step(frames);
        scriptFrames_ += frames;
    } else {
        do {
            rc = driver_->step(1);
        } while (!rc && Clock::now() - start < std::chrono::milliseconds(12));
    }
    if (!rc) return;
    EngineContext& engine = *game_.engine;
    std::cout << "script: " << scriptName_ << " ended with exit code " << *rc << " after "
              << formatF0(static_cast<float>(engine.time().time)) << " s of game time in scene \""
              << engine.activeSceneName() << "\"\n"
              << std::flush;
    driver_.reset();
    window_.reset();
    last_ = Clock::now();
}

void WebSession::playFrame() {
    const auto now = Clock::now();
    if (!front_->pollEvents(true)) {
        stop("Trap Speed has stopped and your progress is saved. Reload the page to play again.");
        return;
    }
    // Real time, capped so a stall (a tab in the background) is not one huge step.
    const double dt = std::min(std::chrono::duration<double>(now - last_).count(), 0.1);
    last_ = now;
    front_->frame(dt);
    front_->present();
}

// The desktop's --bench-frames: a fixed step, and the time of the whole turn with the drawing
// finished, so what WebGL queued counts.
void WebSession::benchFrame() {
    const auto start = Clock::now();
    front_->pollEvents(false);
    front_->frame(1.0 / 60.0);
    front_->present();
    ts_page_finish_drawing();
    benchMs_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (static_cast<int>(benchMs_.size()) < args_.bench) return;
    const auto s = render::summarizeFrameTimes(benchMs_);
    std::printf("bench: %zu frames, frame time mean %.3f ms, p95 %.3f ms\n", benchMs_.size(),
                s.mean, s.p95);
    std::fflush(stdout);
    ts_page_bench(s.mean, s.p95);
    args_.bench = 0;
    last_ = Clock::now();
}

void WebSession::saveEverything() {
    if (game_.store) game_.store->flush();
}

void WebSession::stop(const std::string& text) {
    saveEverything();
    std::cerr << "page: " << text << "\n";
    ts_page_say(text.c_str());
    ok_ = false;
    emscripten_cancel_main_loop();
}

void frameCallback(void* session) {
    static_cast<WebSession*>(session)->frame();
}

}  // namespace

std::string WebSession::print(const std::string& pointer) {
    if (!game_.engine) return "null";
    try {
        const auto state = dumpState(*game_.engine, false);
        const nlohmann::ordered_json::json_pointer ptr(pointer);
        return state.contains(ptr) ? state.at(ptr).dump() : "null";
    } catch (const nlohmann::ordered_json::exception&) {
        return "null";
    }
}

std::string WebSession::where(const std::string& name) {
    if (!game_.engine || !front_) return "";
    for (Button* b : game_.engine->findComponents<Button>(false)) {
        const SceneObject& o = b->object();
        if (!b->isActive() || (o.name() != name && o.path() != name && o.tag() != name)) continue;
        if (const auto at = front_->whereDrawn(*b)) {
            char text[48];
            std::snprintf(text, sizeof text, "%.1f %.1f", at->x, at->y);
            return text;
        }
    }
    return "";
}

std::string WebSession::buttons() {
    nlohmann::json out = nlohmann::json::array();
    if (!game_.engine || !front_) return out.dump();
    EngineContext& engine = *game_.engine;
    const glm::vec2 window = front_->windowSize();
    for (Button* b : engine.findComponents<Button>(false)) {
        const SceneObject& o = b->object();
        if (!b->isActive() || b->actionCount() == 0 || !reachableUnderModal(engine, o)) continue;
        const render::ScreenRect r = render::widgetRect(o, window);
        if (r.size().x <= 0.0f || r.size().y <= 0.0f) continue;
        out.push_back({{"path", o.path()}, {"rect", {r.min.x, r.min.y, r.max.x, r.max.y}}});
    }
    return out.dump();
}

}  // namespace ts::app

int main(int argc, char** argv) {
    using namespace ts::app;
    auto session = std::make_unique<WebSession>(parseArgs(argc, argv));
    if (!session->ok()) return 1;
    // The page owns the session from here on: it lives as long as the page, whose closing
    // saves the progress (PageLeaveWatch) and takes the memory back.
    ts_page_set_session(session.get());
    emscripten_set_main_loop_arg(frameCallback, session.release(), 0, false);
    return 0;
}

// The calls behind Module.tsPrint and Module.tsWhere: each answer is the caller's to free.
extern "C" {
EMSCRIPTEN_KEEPALIVE char* ts_web_print(void* session, const char* pointer) {
    return strdup(static_cast<ts::app::WebSession*>(session)->print(pointer).c_str());
}
EMSCRIPTEN_KEEPALIVE char* ts_web_where(void* session, const char* name) {
    return strdup(static_cast<ts::app::WebSession*>(session)->where(name).c_str());
}
EMSCRIPTEN_KEEPALIVE char* ts_web_buttons(void* session) {
    return strdup(static_cast<ts::app::WebSession*>(session)->buttons().c_str());
}
}
