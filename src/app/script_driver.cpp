#include "app/script_driver.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/ads_commands.h"
#include "app/replay.h"
#include "core/json_text.h"
#include "core/utf8.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"

namespace ts::app {

namespace {

std::vector<std::string> splitWords(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// Everything after the first `n` words, trimmed (names may contain spaces).
std::string restAfter(std::string_view line, int n) {
    std::size_t i = 0;
    for (int k = 0; k < n; ++k) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    }
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t end = line.size();
    while (end > i && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
    return std::string(line.substr(i, end - i));
}

bool parseNumber(const std::string& s, double& v) {
    try {
        std::size_t used = 0;
        v = std::stod(s, &used);
        return used == s.size() && std::isfinite(v);
    } catch (...) {
        return false;
    }
}

// Store keys and texts may hold bytes that are not UTF-8 (another tool wrote the database):
// print those as U+FFFD instead of failing.
std::string safeDump(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void dumpObject(const SceneObject& o, nlohmann::ordered_json& objects) {
    nlohmann::ordered_json j;
    j["path"] = o.path();
    j["tag"] = o.tag();
    j["shown"] = o.activeInHierarchy();
    if (auto* t = o.getComponent<TextWidget>()) j["text"] = t->text;
    nlohmann::ordered_json comps = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < o.componentCount(); ++i) {
        const Component& c = o.component(i);
        if (c.destroyed()) continue;
        std::string key(c.typeName());
        for (int n = 2; comps.contains(key); ++n)
            key = std::string(c.typeName()) + "#" + std::to_string(n);
        nlohmann::ordered_json cj;
        cj["enabled"] = c.enabled();
        if (const TypeInfo* info = c.typeInfo())
            for (auto& f : info->fields) cj[f.name] = f.write(c);
        comps[key] = std::move(cj);
    }
    j["components"] = std::move(comps);
    std::string key = o.path();
    for (int n = 2; objects.contains(key); ++n) key = o.path() + "#" + std::to_string(n);
    objects[key] = std::move(j);
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (!o.child(i).destroyRequested()) dumpObject(o.child(i), objects);
}

}  // namespace

nlohmann::ordered_json dumpState(EngineContext& engine, bool takeLog) {
    nlohmann::ordered_json d;
    d["frame"] = engine.time().frame;
    d["time"] = engine.time().time;
    d["scene"] = engine.activeSceneName();
    d["sceneIndex"] = engine.activeSceneIndex();
    nlohmann::ordered_json objects = nlohmann::ordered_json::object();
    for (auto& r : engine.roots())
        if (!r->destroyRequested()) dumpObject(*r, objects);
    d["objects"] = std::move(objects);
    nlohmann::ordered_json store = nlohmann::ordered_json::object();
    for (const auto& e : engine.store().entries()) {
        if (e.type == ValueType::Int)
            store[e.key] = e.i;
        else
            store[e.key] = e.f;
    }
    d["store"] = std::move(store);
    if (auto ads = dumpAds(engine); !ads.is_null()) d["ads"] = std::move(ads);
    nlohmann::ordered_json log = nlohmann::ordered_json::array();
    if (takeLog)
        for (auto& l : engine.log().takeCaptured())
            log.push_back({{"level", std::string(toString(l.level))}, {"text", l.text}});
    d["log"] = std::move(log);
    return d;
}

ScriptDriver::ScriptDriver(EngineContext& engine, ScriptOptions options, std::ostream& out,
                           std::ostream& err)
    : engine_(engine),
      options_(options),
      out_(out),
      err_(err),
      headlessDesk_(makeHeadlessDesk(engine, options.width, options.height)),
      desk_(headlessDesk_.get()) {}

ScriptDriver::~ScriptDriver() = default;

nlohmann::ordered_json ScriptDriver::state(bool takeLog) {
    nlohmann::ordered_json d = dumpState(engine_, takeLog);
    d["window"] = desk_->state();
    return d;
}

void ScriptDriver::frames(int count) {
    const double dt = 1.0 / options_.fps;
    for (int i = 0; i < count && !stopped_; ++i) {
        if (window_)
            window_->frame(dt);
        else
            engine_.frame(desk_->timeStopped() ? 0.0 : dt);
        if ((stopRequested_ && stopRequested_()) || desk_->quit()) stopped_ = true;
    }
}

void ScriptDriver::advanceSeconds(double seconds) {
    const double n = seconds * options_.fps;
    frames(static_cast<int>(std::ceil(n - 1e-6)));
}

int ScriptDriver::scriptError(std::string_view source, int lineNo, std::string_view text) {
    err_ << source << ":" << lineNo << ": " << text << "\n";
    return kScriptError;
}

int ScriptDriver::screenshot(const std::string& path, std::string_view source, int lineNo) {
    // Pictures only: a script cannot overwrite a file of another kind by mistake.
    const std::filesystem::path p(path);
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext != ".png")
        return scriptError(source, lineNo, "screenshot: \"" + path + "\" is not a .png file name");
    std::error_code ec;
    const std::filesystem::path dir = p.parent_path().empty() ? "." : p.parent_path();
    if (!std::filesystem::is_directory(dir, ec))
        return scriptError(source, lineNo,
                           "screenshot: no folder \"" + dir.string() + "\" to write into");
    std::string message = "this run has no renderer";
    switch (camera_ ? camera_->screenshot(path, message) : ScriptCamera::Shot::NoRenderer) {
        case ScriptCamera::Shot::Written:
            break;
        case ScriptCamera::Shot::NoRenderer:
            // Said clearly, and the run goes on: its expectations hold without GL too.
            err_ << source << ":" << lineNo << ": screenshot: " << path
                 << " NOT written: " << message << "\n";
            break;
        case ScriptCamera::Shot::Failed:
            return scriptError(source, lineNo, "screenshot: " + message);
    }
    return kScriptOk;
}

int ScriptDriver::runFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err_ << path << ": cannot open script\n";
        return kScriptError;
    }
    return run(in, path);
}

int ScriptDriver::run(std::string_view text, std::string_view source) {
    std::istringstream in{std::string(text)};
    return run(in, source);
}

// One line at a time, so a script of any size (or a stream that never ends) costs one line of
// memory; a line longer than kMaxScriptLine is an error rather than an ever-growing buffer.
int ScriptDriver::run(std::istream& in, std::string_view source) {
    // Left uninitialised: the longest line allowed is a megabyte, and zeroing it all would touch
    // every page of it for a script of a few short lines (getline writes only what it reads).
    constexpr std::size_t kBufferSize = kMaxScriptLine + 1;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    int lineNo = 0;
    for (;;) {
        in.getline(buffer.get(), static_cast<std::streamsize>(kBufferSize));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (in.eof() && got == 0) break;
        ++lineNo;
        if (in.fail() && !in.eof())
            return scriptError(source, lineNo,
                               "line is longer than " + std::to_string(kMaxScriptLine) + " bytes");
        // gcount counts the newline that getline consumed.
        const std::size_t length = in.eof() ? got : got - 1;
        std::string_view line(buffer.get(), length);
        if (!isValidUtf8(line)) return scriptError(source, lineNo, "line is not valid UTF-8 text");
        if (const auto hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        if (int rc = execute(line, lineNo, source); rc != kScriptOk) return rc;
        if (stopped_) return kInterrupted;
        if (in.eof()) break;
    }
    return engine_.resources().errorCount() > 0 ? kAssetError : kScriptOk;
}

int ScriptDriver::execute(std::string_view line, int lineNo, std::string_view source) {
    const auto w = splitWords(line);
    if (w.empty()) return kScriptOk;
    const std::string& cmd = w[0];
    auto need = [&](std::size_t n, const char* usage) {
        return w.size() == n ? kScriptOk
                             : scriptError(source, lineNo, std::string("usage: ") + usage);
    };
    if (cmd == "wait") {
        if (int rc = need(2, "wait SECONDS")) return rc;
        double s;
        // A day of game time is far more than any script needs and keeps the frame count
        // inside an int at any --fps.
        if (!parseNumber(w[1], s) || s < 0 || s > 86400.0)
            return scriptError(source, lineNo, "wait: expected seconds from 0 to 86400");
        advanceSeconds(s);
    } else if (cmd == "frames") {
        if (int rc = need(2, "frames N")) return rc;
        double n;
        if (!parseNumber(w[1], n) || n < 0 || n != std::floor(n) || n > 1e8)
            return scriptError(source, lineNo,
                               "frames: expected a whole number from 0 to 100000000");
        frames(static_cast<int>(n));
    } else if (cmd == "click") {
        const std::string target = restAfter(line, 1);
        if (target.empty()) return scriptError(source, lineNo, "usage: click NAME_OR_TAG");
        std::vector<Button*> matches;
        for (Button* b : engine_.findComponents<Button>(false)) {
            const SceneObject& o = b->object();
            if (!b->isActive() || !b->interactable) continue;
            if (o.name() == target || o.path() == target || o.tag() == target) matches.push_back(b);
        }
        if (matches.empty())
            return scriptError(source, lineNo,
                               "click: no shown, interactable button has the name, path or tag \"" +
                                   target + "\"");
        if (matches.size() > 1) {
            std::string list;
            for (auto* b : matches) list += " \"" + b->object().path() + "\"";
            return scriptError(source, lineNo,
                               "click: \"" + target + "\" matches " +
                                   std::to_string(matches.size()) + " buttons:" + list);
        }
        if (!window_) {
            matches.front()->click();
        } else if (const std::string why = window_->click(*matches.front()); !why.empty()) {
            return scriptError(source, lineNo, "click: " + why);
        }
    } else if (cmd == "pointer") {
        if (int rc = need(2, "pointer down|up")) return rc;
        if (w[1] != "down" && w[1] != "up")
            return scriptError(source, lineNo, "usage: pointer down|up");
        if (window_)
            window_->pointer(w[1] == "down");
        else
            engine_.input().setPointer(w[1] == "down");
    } else if (cmd == "key") {
        if (w.size() < 3 || (w[1] != "down" && w[1] != "up"))
            return scriptError(source, lineNo, "usage: key down|up KEY");
        if (!window_) {
            engine_.input().setKey(restAfter(line, 2), w[1] == "down");
            desk_->headlessKey(restAfter(line, 2), w[1] == "down");
        } else if (const std::string why = window_->key(restAfter(line, 2), w[1] == "down");
                   !why.empty()) {
            return scriptError(source, lineNo, "key: " + why);
        }
    } else if (cmd == "wheel") {
        double n = 1;
        if (w.size() < 2 || w.size() > 3 || (w[1] != "up" && w[1] != "down") ||
            (w.size() == 3 && (!parseNumber(w[2], n) || n <= 0 || n > 100)))
            return scriptError(source, lineNo, "usage: wheel up|down [NOTCHES (up to 100)]");
        if (const std::string why = desk_->wheel(static_cast<float>(w[1] == "down" ? n : -n));
            !why.empty())
            return scriptError(source, lineNo, "wheel: " + why);
    } else if (cmd == "pad") {
        if (const std::string why = desk_->pad({w.begin() + 1, w.end()}); !why.empty())
            return scriptError(source, lineNo, "pad: " + why);
    } else if (cmd == "window") {
        if (int rc = need(3, "window WIDTH HEIGHT")) return rc;
        double width, height;
        if (!parseNumber(w[1], width) || !parseNumber(w[2], height) || width != std::floor(width) ||
            height != std::floor(height) || width < 64 || height < 64 || width > 16384 ||
            height > 16384)
            return scriptError(source, lineNo, "window: expected a size from 64 to 16384 points");
        if (const std::string why =
                desk_->resize(static_cast<int>(width), static_cast<int>(height));
            !why.empty())
            return scriptError(source, lineNo, "window: " + why);
    } else if (cmd == "focus") {
        if (w.size() != 2 || (w[1] != "lost" && w[1] != "back"))
            return scriptError(source, lineNo, "usage: focus lost|back");
        if (const std::string why = desk_->focus(w[1] == "back"); !why.empty())
            return scriptError(source, lineNo, "focus: " + why);
    } else if (cmd == "screenshot") {
        const std::string path = restAfter(line, 1);
        if (path.empty()) return scriptError(source, lineNo, "usage: screenshot FILE.png");
        return screenshot(path, source, lineNo);
    } else if (cmd == "axis") {
        if (int rc = need(3, "axis NAME VALUE")) return rc;
        double v;
        if (!parseNumber(w[2], v)) return scriptError(source, lineNo, "axis: expected a number");
        engine_.input().setAxisOverride(w[1], static_cast<float>(v));
    } else if (cmd == "load") {
        const std::string scene = restAfter(line, 1);
        if (scene.empty()) return scriptError(source, lineNo, "usage: load SCENE");
        if (!engine_.loadScene(scene))
            return scriptError(source, lineNo, "load: unknown scene \"" + scene + "\"");
        if (recorder_) recorder_->sceneLoad(scene);
    } else if (cmd == "call") {
        // call OBJECT_PATH Type.Operation
        if (int rc = need(3, "call OBJECT_PATH Type.Operation")) return rc;
        SceneObject* o = engine_.find(w[1]);
        if (!o) return scriptError(source, lineNo, "call: no shown object \"" + w[1] + "\"");
        const auto dot = w[2].find('.');
        const std::string type = dot == std::string::npos ? "" : w[2].substr(0, dot);
        const std::string op = dot == std::string::npos ? w[2] : w[2].substr(dot + 1);
        // Recorded before it runs: what it does may itself be recorded (a scene load).
        if (recorder_) recorder_->call(w[1], w[2]);
        if (!engine_.callOperation(*o, type, op))
            return scriptError(source, lineNo, "call: \"" + w[1] + "\" has no operation " + w[2]);
    } else if (cmd == "ads") {
        std::string error;
        if (!runAdsCommand(engine_, w, error)) return scriptError(source, lineNo, error);
        // The player's Close reaches the recorder from the ad service itself.
        if (recorder_ && !(w.size() >= 2 && w[1] == "close")) recorder_->adsCommand(w);
    } else if (cmd == "dump") {
        if (int rc = need(1, "dump")) return rc;
        lastDump_ = state(true);
        haveDump_ = true;
        // One line per dump, flushed: tools read the dumps while the run goes on.
        out_ << safeDump(lastDump_) << "\n" << std::flush;
    } else if (cmd == "print") {
        // print JSON_POINTER: one line "POINTER VALUE" of the current state, flushed. Object
        // paths may hold spaces, so the pointer is the rest of the line.
        const std::string where = restAfter(line, 1);
        if (where.empty()) return scriptError(source, lineNo, "usage: print JSON_POINTER");
        nlohmann::ordered_json::json_pointer ptr;
        try {
            ptr = nlohmann::ordered_json::json_pointer(where);
        } catch (...) {
            return scriptError(source, lineNo, "print: bad JSON pointer \"" + where + "\"");
        }
        const auto current = state(false);
        bool present = false;
        try {
            present = current.contains(ptr);
        } catch (const nlohmann::ordered_json::exception&) {
            present = false;
        }
        out_ << where << " " << (present ? safeDump(current.at(ptr)) : std::string("null")) << "\n"
             << std::flush;
    } else if (cmd == "expect") {
        if (w.size() < 3) return scriptError(source, lineNo, "usage: expect JSON_POINTER VALUE");
        const std::string valueText = restAfter(line, 2);
        if (jsonNestingDepth(valueText) > kMaxJsonDepth)
            return scriptError(
                source, lineNo,
                "expect: the value nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        nlohmann::ordered_json expected;
        try {
            expected = nlohmann::ordered_json::parse(valueText);
        } catch (...) {
            expected = valueText;  // a bare word compares as a string
        }
        // Expectations read the current state, whether or not it was printed.
        const auto current = state(false);
        nlohmann::ordered_json::json_pointer ptr;
        try {
            ptr = nlohmann::ordered_json::json_pointer(w[1]);
        } catch (...) {
            return scriptError(source, lineNo, "expect: bad JSON pointer \"" + w[1] + "\"");
        }
        bool present = false;
        nlohmann::ordered_json actual;
        try {
            // An array index past what the library can represent throws instead of answering.
            present = current.contains(ptr);
            if (present) actual = current.at(ptr);
        } catch (const nlohmann::ordered_json::exception&) {
            present = false;
        }
        bool same = present && actual == expected;
        if (present && !same && actual.is_number() && expected.is_number()) {
            const double a = actual.get<double>(), e = expected.get<double>();
            same = std::abs(a - e) <= 1e-6 * std::max(1.0, std::abs(e));
        }
        if (!same) {
            err_ << source << ":" << lineNo << ": expect " << w[1] << ": expected "
                 << safeDump(expected) << ", got "
                 << (present ? safeDump(actual) : std::string("nothing (no such value)")) << "\n";
            return kExpectationFailed;
        }
    } else {
        return scriptError(source, lineNo,
                           "unknown command \"" + cmd + "\" (see docs/scripting.md)");
    }
    return kScriptOk;
}

}  // namespace ts::app
