// The script driver: a script read line by line, each line one command.
//   words and numbers  nextWord (quoted words), parseWholeNumber, parseScriptNumber
//   the state          dumpState, dumpStateFor (script_state.cpp): what dump, print and expect read
//   running            ScriptDriver::run, frames, screenshot
//   the commands       kCommands (name, argument rule, usage, handler), execute, a handler each
#include "app/script_driver.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/ads_commands.h"
#include "app/replay.h"
#include "core/json_text.h"
#include "core/utf8.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/input_file.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"

namespace ts::app {

namespace {

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The next word of `text` (moved past it): up to white space, or in double quotes with \" and
// \\ inside. False with `error` set when a quote is not closed or runs into the next word.
bool nextWord(std::string_view& text, std::string& word, std::string& error) {
    text = trimmed(text);
    word.clear();
    if (text.empty() || text.front() != '"') {
        std::size_t end = 0;
        while (end < text.size() && !isSpace(text[end])) ++end;
        word = text.substr(0, end);
        text.remove_prefix(end);
        return true;
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
            word += text[++i];
        } else if (text[i] == '"') {
            if (i + 1 < text.size() && !isSpace(text[i + 1]))
                return error = "a quoted word runs into the next one", false;
            text.remove_prefix(i + 1);
            return true;
        } else {
            word += text[i];
        }
    }
    return error = "a quote is not closed", false;
}

// A whole number of digits (no sign, point or exponent) no larger than `max`.
bool parseWholeNumber(std::string_view text, double max, double& value) {
    if (text.empty() || text.size() > 15) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return parseScriptNumber(text, value) && value <= max;
}

// Store keys and texts may hold bytes that are not UTF-8 (another tool wrote the database):
// print those as U+FFFD instead of failing.
std::string safeDump(const nlohmann::ordered_json& j) {
    // An indent of -1 keeps the text on a single line, which the line-per-dump output relies on.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

bool parseScriptNumber(std::string_view text, double& value) {
    std::size_t i = text.starts_with('-') ? 1 : 0;
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits) return false;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        if (i == fraction) return false;
    }
    if (i != text.size()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// Members are initialised in the order the class declares them: headlessDesk_ comes before desk_,
// so the pointer taken from it is already valid. The engine and both streams are held by reference
// and must outlive the driver.
ScriptDriver::ScriptDriver(EngineContext& engine, ScriptOptions options, std::ostream& out,
                           std::ostream& err)
    : engine_(engine),
      options_(options),
      out_(out),
      err_(err),
      headlessDesk_(makeHeadlessDesk(engine, options.width, options.height)),
      desk_(headlessDesk_.get()) {}

ScriptDriver::~ScriptDriver() = default;

// desk_ is the window's desk after setWindow and the headless one otherwise, so "window" describes
// whichever is in use.
nlohmann::ordered_json ScriptDriver::state(bool takeLog) {
    nlohmann::ordered_json d = dumpState(engine_, takeLog);
    d["window"] = desk_->state();
    return d;
}

nlohmann::ordered_json ScriptDriver::stateFor(std::string_view pointer) {
    nlohmann::ordered_json d = dumpStateFor(engine_, pointer);
    d["window"] = desk_->state();
    return d;
}

int ScriptDriver::scriptError(std::string_view source, int lineNo, std::string_view text) {
    // The text may quote names from the assets: never raw control or bidi characters.
    err_ << terminalSafe(std::string(source) + ":" + std::to_string(lineNo) + ": " +
                         std::string(text))
         << "\n";
    return kScriptError;
}

// The name and folder are checked before the camera is asked, so a bad path is an error even in a
// run that cannot take pictures.
int ScriptDriver::screenshot(const std::string& path, std::string_view source, int lineNo) {
    // Pictures only: a script cannot overwrite a file of another kind by mistake.
    const std::filesystem::path p(path);
    // Lower-cased for the comparison only: "Shot.PNG" is accepted and written under that name.
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext != ".png")
        return scriptError(source, lineNo, "screenshot: \"" + path + "\" is not a .png file name");
    std::error_code ec;
    // A bare file name has an empty parent path and means the current folder. With ec passed, a
    // failed lookup answers false instead of throwing.
    const std::filesystem::path dir = p.parent_path().empty() ? "." : p.parent_path();
    if (!std::filesystem::is_directory(dir, ec))
        return scriptError(source, lineNo,
                           "screenshot: no folder \"" + dir.string() + "\" to write into");
    // Stays as the reason when no camera is set, since the switch then takes NoRenderer without a
    // call.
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
    std::string why;
    // The standard input is taken as it is, so a tool can feed a script through a pipe; any other
    // path must be a regular file (a FIFO would block the open for ever).
    std::optional<InputFile> in =
        path == kStandardInput ? InputFile::standardInput(why) : InputFile::open(path, why);
    if (!in) {
        err_ << path << ": cannot open script: " << why << "\n";
        return kScriptError;
    }
    return run(in->stream(), path);
}

int ScriptDriver::run(std::string_view text, std::string_view source) {
    std::istringstream in{std::string(text)};
    return run(in, source);
}

// ------------------------------------------------------------------ the commands

// One row per command: its name, its arguments (words, and the rest of the line for names with
// spaces and JSON values), its usage line and its handler.
const ScriptDriver::Command ScriptDriver::kCommands[] = {
    {"wait", {1, 1}, "wait SECONDS", &ScriptDriver::wait},
    {"frames", {1, 1}, "frames N", &ScriptDriver::framesCommand},
    {"click", {0, 0, true}, "click NAME_OR_TAG", &ScriptDriver::click},
    {"pointer", {1, 1}, "pointer down|up", &ScriptDriver::pointer},
    {"key", {1, 1, true}, "key down|up KEY", &ScriptDriver::key},
    {"wheel", {1, 2}, "wheel up|down [NOTCHES (up to 100)]", &ScriptDriver::wheel},
    {"pad",
     {1, 3},
     "pad connect|disconnect, pad button NAME down|up, pad axis NAME VALUE",
     &ScriptDriver::pad},
    {"window", {2, 2}, "window WIDTH HEIGHT", &ScriptDriver::window},
    {"focus", {1, 1}, "focus lost|back", &ScriptDriver::focus},
    {"screenshot", {0, 0, true}, "screenshot FILE.png", &ScriptDriver::screenshotCommand},
    {"axis", {2, 2}, "axis NAME VALUE", &ScriptDriver::axis},
    {"load", {0, 0, true}, "load SCENE", &ScriptDriver::load},
    {"call",
     {2, 2},
     "call OBJECT_PATH Type.Operation (a path with spaces in double quotes)",
     &ScriptDriver::call},
    {"ads",
     {1, 3},
     "ads ready|result|length|close ... (see docs/scripting.md)",
     &ScriptDriver::ads},
    {"dump", {0, 0}, "dump", &ScriptDriver::dump},
    {"print", {0, 0, true}, "print JSON_POINTER", &ScriptDriver::print},
    {"expect", {1, 1, true}, "expect JSON_POINTER VALUE", &ScriptDriver::expect},
};

int ScriptDriver::execute(std::string_view text, int lineNo, std::string_view source) {
    std::string name, error;
    if (!nextWord(text, name, error)) return scriptError(source, lineNo, error);
    if (name.empty()) return kScriptOk;
    const auto* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                       [&](const Command& c) { return c.name == name; });
    if (command == std::end(kCommands))
        return scriptError(source, lineNo,
                           "unknown command \"" + name + "\" (see docs/scripting.md)");
    ScriptLine line{source, lineNo, {}, {}};
    const auto usage = [&] { return fail(line, "usage: " + std::string(command->usage)); };
    for (std::string word;
         static_cast<int>(line.words.size()) < command->args.maxWords && !trimmed(text).empty();) {
        if (!nextWord(text, word, error)) return fail(line, name + ": " + error);
        line.words.push_back(std::move(word));
    }
    line.rest = trimmed(text);
    const int words = static_cast<int>(line.words.size());
    if (words < command->args.minWords) return usage();
    if (command->args.rest ? line.rest.empty() : !line.rest.empty()) return usage();
    return (this->*command->run)(line);
}

int ScriptDriver::wait(const ScriptLine& line) {
    double s = 0.0;
    // A day of game time is far more than any script needs and keeps the frame count inside an
    // int at any --fps.
    if (!parseScriptNumber(line.words[0], s) || s < 0 || s > 86400.0)
        return fail(line, "wait: expected seconds from 0 to 86400");
    queueFrames(static_cast<int>(std::ceil(s * options_.fps - 1e-6)));
    return kScriptOk;
}

int ScriptDriver::framesCommand(const ScriptLine& line) {
    double n = 0.0;
    if (!parseWholeNumber(line.words[0], 1e8, n))
        return fail(line, "frames: expected a whole number from 0 to 100000000");
    queueFrames(static_cast<int>(n));
    return kScriptOk;
}

int ScriptDriver::click(const ScriptLine& line) {
    const std::string& target = line.rest;
    std::vector<Button*> matches;
    for (Button* b : engine_.findComponents<Button>(false)) {
        const SceneObject& o = b->object();
        if (!b->isActive() || !b->interactable) continue;
        if (o.name() == target || o.path() == target || o.tag() == target) matches.push_back(b);
    }
    if (matches.empty())
        return fail(line, "click: no shown, interactable button has the name, path or tag \"" +
                              target + "\"");
    if (matches.size() > 1) {
        std::string list;
        for (auto* b : matches) list += " \"" + b->object().path() + "\"";
        return fail(line, "click: \"" + target + "\" matches " + std::to_string(matches.size()) +
                              " buttons:" + list);
    }
    if (!window_) {
        matches.front()->click();
        return kScriptOk;
    }
    // Down in one frame, up in the next, as a finger does; the UI decides what was hit.
    const Button* button = matches.front();
    if (const std::string why = window_->press(*button); !why.empty())
        return fail(line, "click: " + why);
    ScriptWindow* window = window_;
    pending_.push_back({1, [window] {
                            window->release();
                            return int{kScriptOk};
                        }});
    const std::string source(line.source);
    const int number = line.number;
    pending_.push_back({1, [this, window, button, source, number] {
                            const std::string why = window->pressResult(*button);
                            return why.empty() ? int{kScriptOk}
                                               : scriptError(source, number, "click: " + why);
                        }});
    return kScriptOk;
}

int ScriptDriver::pointer(const ScriptLine& line) {
    const std::string& state = line.words[0];
    if (state != "down" && state != "up") return fail(line, "usage: pointer down|up");
    if (window_)
        window_->pointer(state == "down");
    else
        engine_.input().setPointer(state == "down");
    return kScriptOk;
}

int ScriptDriver::key(const ScriptLine& line) {
    const std::string& state = line.words[0];
    if (state != "down" && state != "up") return fail(line, "usage: key down|up KEY");
    const bool down = state == "down";
    if (window_) {
        if (const std::string why = window_->key(line.rest, down); !why.empty())
            return fail(line, "key: " + why);
        return kScriptOk;
    }
    // The names the window's keyboard gives, so a script that runs headless runs in the window.
    if (!isKeyName(line.rest))
        return fail(line, "key: no keyboard key is called \"" + line.rest +
                              "\" (keys go by their lower-case SDL names)");
    engine_.input().setKey(line.rest, down);
    desk_->headlessKey(line.rest, down);
    return kScriptOk;
}

int ScriptDriver::wheel(const ScriptLine& line) {
    const auto& w = line.words;
    double n = 1;
    if ((w[0] != "up" && w[0] != "down") ||
        (w.size() == 2 && (!parseScriptNumber(w[1], n) || n <= 0 || n > 100)))
        return fail(line, "usage: wheel up|down [NOTCHES (up to 100)]");
    if (const std::string why = desk_->wheel(static_cast<float>(w[0] == "down" ? n : -n));
        !why.empty())
        return fail(line, "wheel: " + why);
    return kScriptOk;
}

int ScriptDriver::pad(const ScriptLine& line) {
    if (const std::string why = desk_->pad(line.words); !why.empty())
        return fail(line, "pad: " + why);
    return kScriptOk;
}

int ScriptDriver::window(const ScriptLine& line) {
    double width = 0, height = 0;
    if (!parseWholeNumber(line.words[0], 16384, width) ||
        !parseWholeNumber(line.words[1], 16384, height) || width < 64 || height < 64)
        return fail(line, "window: expected a size from 64 to 16384 points");
    if (const std::string why = desk_->resize(static_cast<int>(width), static_cast<int>(height));
        !why.empty())
        return fail(line, "window: " + why);
    return kScriptOk;
}

int ScriptDriver::focus(const ScriptLine& line) {
    if (line.words[0] != "lost" && line.words[0] != "back")
        return fail(line, "usage: focus lost|back");
    if (const std::string why = desk_->focus(line.words[0] == "back"); !why.empty())
        return fail(line, "focus: " + why);
    return kScriptOk;
}

int ScriptDriver::screenshotCommand(const ScriptLine& line) {
    return screenshot(line.rest, line.source, line.number);
}

int ScriptDriver::axis(const ScriptLine& line) {
    double v = 0.0;
    if (!parseScriptNumber(line.words[1], v) || v < -1.0 || v > 1.0)
        return fail(line, "axis: expected a value from -1 to 1");
    engine_.input().setAxisOverride(line.words[0], static_cast<float>(v));
    return kScriptOk;
}

int ScriptDriver::load(const ScriptLine& line) {
    if (!engine_.loadScene(line.rest))
        return fail(line, "load: unknown scene \"" + line.rest + "\"");
    if (recorder_) recorder_->sceneLoad(line.rest);
    return kScriptOk;
}

int ScriptDriver::call(const ScriptLine& line) {
    const std::string& path = line.words[0];
    const std::string& operation = line.words[1];
    SceneObject* o = engine_.find(path);
    if (!o) return fail(line, "call: no shown object \"" + path + "\"");
    const auto dot = operation.find('.');
    const std::string type = dot == std::string::npos ? "" : operation.substr(0, dot);
    const std::string op = dot == std::string::npos ? operation : operation.substr(dot + 1);
    // Recorded before it runs: what it does may itself be recorded (a scene load).
    if (recorder_) recorder_->call(path, operation);
    if (!engine_.callOperation(*o, type, op))
        return fail(line, "call: \"" + path + "\" has no operation " + operation);
    return kScriptOk;
}

int ScriptDriver::ads(const ScriptLine& line) {
    std::vector<std::string> w{"ads"};
    w.insert(w.end(), line.words.begin(), line.words.end());
    std::string error;
    if (!runAdsCommand(engine_, w, error)) return fail(line, error);
    // The player's Close reaches the recorder from the ad service itself.
    if (recorder_ && w[1] != "close") recorder_->adsCommand(w);
    return kScriptOk;
}

int ScriptDriver::dump(const ScriptLine&) {
    lastDump_ = state(true);
    haveDump_ = true;
    // One line per dump, flushed: tools read the dumps while the run goes on.
    out_ << safeDump(lastDump_) << "\n" << std::flush;
    return kScriptOk;
}

int ScriptDriver::print(const ScriptLine& line) {
    // One line "POINTER VALUE" of the current state, flushed. Object paths may hold spaces, so
    // the pointer is the rest of the line.
    const std::string& where = line.rest;
    nlohmann::ordered_json::json_pointer ptr;
    try {
        ptr = nlohmann::ordered_json::json_pointer(where);
    } catch (...) {
        return fail(line, "print: bad JSON pointer \"" + where + "\"");
    }
    const auto current = stateFor(where);
    bool present = false;
    try {
        present = current.contains(ptr);
    } catch (const nlohmann::ordered_json::exception&) {
        present = false;
    }
    out_ << where << " " << (present ? safeDump(current.at(ptr)) : std::string("null")) << "\n"
         << std::flush;
    return kScriptOk;
}

int ScriptDriver::expect(const ScriptLine& line) {
    const std::string& pointer = line.words[0];
    const std::string& valueText = line.rest;
    if (jsonNestingDepth(valueText) > kMaxJsonDepth)
        return fail(line, "expect: the value nests deeper than " + std::to_string(kMaxJsonDepth) +
                              " levels");
    nlohmann::ordered_json expected;
    try {
        expected = nlohmann::ordered_json::parse(valueText);
    } catch (...) {
        expected = valueText;  // a bare word compares as a string
    }
    // Expectations read the current state, whether or not it was printed.
    const auto current = stateFor(pointer);
    nlohmann::ordered_json::json_pointer ptr;
    try {
        ptr = nlohmann::ordered_json::json_pointer(pointer);
    } catch (...) {
        return fail(line, "expect: bad JSON pointer \"" + pointer + "\"");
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
        err_ << terminalSafe(std::string(line.source) + ":" + std::to_string(line.number) +
                             ": expect " + pointer + ": expected " + safeDump(expected) + ", got " +
                             (present ? safeDump(actual) : std::string("nothing (no such value)")))
             << "\n";
        return kExpectationFailed;
    }
    return kScriptOk;
}

}  // namespace ts::app
