#pragma once
// The script driver: plays the engine from a script, one command a line, headless or
// through the window front-end. The command set is documented in docs/scripting.md.
#include <deque>
#include <functional>
#include <iosfwd>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ts {
class EngineContext;
class Button;
}  // namespace ts

namespace ts::app {

class ReplayRecorder;

// Exit codes of a scripted `trapspeed play`.
enum ScriptExit : int {
    kScriptOk = 0,
    kExpectationFailed = 1,
    kScriptError = 2,
    kAssetError = 3,
    kInterrupted = 130,  // SIGINT or SIGTERM arrived: progress saved, run stopped
};

struct ScriptOptions {
    int fps = 50;  // frames per game second; each frame advances 1/fps seconds
    // Headless: the window the desktop conventions lay out in (focus moves, resizes), points.
    int width = 1280, height = 720;
};

// The game window's desktop conventions as a script reaches them: Esc and Enter, the wheel,
// a gamepad, the window's size. In the window they are made-up device events; headless they
// act on the same decisions (render::DesktopShell) directly. Each answer is empty, or why not.
class ScriptDesk {
  public:
    virtual ~ScriptDesk() = default;
    // A key the game got, for the keys the window itself answers (Esc, Enter). Headless only:
    // in the window keys go through the window's key path.
    virtual void headlessKey(const std::string& name, bool down) = 0;
    virtual std::string wheel(float notches) = 0;  // positive: towards the player (next page)
    // `pad connect|disconnect`, `pad button NAME down|up`, `pad axis NAME VALUE`: the words
    // after "pad".
    virtual std::string pad(const std::vector<std::string>& words) = 0;
    virtual std::string resize(int width, int height) = 0;
    // `focus lost`: the window loses its focus (a run under way pauses); `focus back` gives it
    // back, which changes nothing by itself (the player goes on with the pause panel's button).
    virtual std::string focus(bool back) = 0;
    // Game time stands still (the pause, the quit confirm over a run): frames pass, the game
    // clock does not. Headless, the driver runs such frames at no time; the window does itself.
    virtual bool timeStopped() = 0;
    // The "window" part of the dump: size, full screen, the quit confirm, the pause, the focus,
    // pads.
    virtual nlohmann::ordered_json state() = 0;
    // The player confirmed quitting: the run stops after the frame, as on closing the window.
    virtual bool quit() const = 0;
};

// Takes the pictures of `screenshot`.
class ScriptCamera {
  public:
    enum class Shot { Written, NoRenderer, Failed };
    virtual ~ScriptCamera() = default;
    // Writes a PNG of the frame as it is now. NoRenderer: no GL context could be had
    // (the run goes on); Failed: the file could not be written. `message` says why.
    virtual Shot screenshot(const std::string& path, std::string& message) = 0;
};

// A windowed run: the script's frames and input go through the window front-end.
class ScriptWindow : public ScriptCamera {
  public:
    // One frame at the fixed step: the window's events, the engine frame, drawing, swap.
    virtual void frame(double dt) = 0;
    // Device-like input; an empty answer, or why it could not be given.
    virtual std::string key(const std::string& name, bool down) = 0;
    virtual void pointer(bool down) = 0;
    // A click is a press where the button is drawn, a frame, the release there, a frame, and
    // then the verdict: empty when the UI's hit test pressed that very button, else why not.
    // The driver runs the frames between the three calls. `press` fails when the button is
    // not drawn.
    virtual std::string press(const Button& button) = 0;
    virtual void release() = 0;
    virtual std::string pressResult(const Button& button) = 0;
    virtual ScriptDesk& desk() = 0;
};

// The state `dump` prints: frame, time, active scene, every object with its shown
// components' public fields, the store's contents, and the log lines since the last dump.
nlohmann::ordered_json dumpState(EngineContext& engine, bool takeLog = true);
// The same state as far as `pointer` (a JSON pointer, already checked) reads it, without the log
// lines: where it points into one object ("/objects/PATH/..."), only that object is written.
nlohmann::ordered_json dumpStateFor(EngineContext& engine, std::string_view pointer);

// A number as scripts write them: a decimal integer or decimal ("3", "-0.5", "86400"), no
// exponent, hexadecimal, sign "+", infinity or NaN. False for anything else.
bool parseScriptNumber(std::string_view text, double& value);

// One line of a script as its command's argument rule split it.
struct ScriptLine {
    std::string_view source;  // the script's name, for messages
    int number = 0;           // 1-based
    // The words after the command's name. A word may be written in double quotes to hold
    // spaces ("Canvas/Menu Bar"), with \" and \\ for a quote and a backslash inside.
    std::vector<std::string> words;
    std::string rest;  // the text after the words, trimmed, as written (names with spaces, JSON)
};

class ScriptDriver {
  public:
    ScriptDriver(EngineContext& engine, ScriptOptions options, std::ostream& out,
                 std::ostream& err);
    ~ScriptDriver();

    // Runs a whole script; returns one of ScriptExit.
    int run(std::string_view text, std::string_view sourceName);
    int run(std::istream& in, std::string_view sourceName);  // reads it line by line
    // A regular file, or the standard input when `path` is kStandardInput.
    int runFile(const std::string& path);

    // The same, a few frames at a time, for a caller that owns the frame loop (the browser,
    // which runs one turn of it per animation frame): start() the script, then step() it once
    // a turn. A step runs the commands up to the next frame the script needs, that frame, and
    // so on for at most `maxFrames` frames; it answers the exit code once the script ended,
    // nothing while it goes on.
    void start(std::unique_ptr<std::istream> in, std::string sourceName);
    std::optional<int> step(int maxFrames);
    bool running() const { return reader_ != nullptr; }
    static constexpr const char* kStandardInput = "/dev/stdin";

    // Windowed runs: frames and input go through `window`, which also takes the
    // screenshots. Headless runs may set a camera for screenshots alone.
    void setWindow(ScriptWindow* window) {
        window_ = window;
        camera_ = window;
        desk_ = window ? &window->desk() : headlessDesk_.get();
    }
    void setCamera(ScriptCamera* camera) { camera_ = camera; }
    // A recorded run: the scene loads, ad settings and operation calls the script gives
    // (device input reaches the recorder through the engine's input).
    void setRecorder(ReplayRecorder* recorder) { recorder_ = recorder; }
    static constexpr std::size_t kMaxScriptLine = 1 << 20;  // bytes in one line

    // Checked after every frame; when it answers true the run stops (kInterrupted).
    void setStopRequested(std::function<bool()> stop) { stopRequested_ = std::move(stop); }
    bool stopped() const { return stopped_; }

    // Advances the engine by whole frames (fewer once a stop was requested).
    void frames(int count);
    void advanceSeconds(double seconds);

  private:
    // A command: its name, how its arguments split (words, then the rest of the line or not),
    // its usage line and its handler. The table is kCommands in script_driver.cpp.
    struct ArgRule {
        int minWords = 0, maxWords = 0;
        bool rest = false;  // after exactly maxWords words, the rest of the line (not empty)
    };
    struct Command {
        std::string_view name;
        ArgRule args;
        std::string_view usage;
        int (ScriptDriver::*run)(const ScriptLine& line);
    };
    static const Command kCommands[];

    // The script being run: its stream, read one line at a time, so a script of any size (or a
    // stream that never ends) costs one line of memory; a line longer than kMaxScriptLine is an
    // error rather than an ever-growing buffer.
    struct Reader {
        std::unique_ptr<std::istream> owned;
        std::istream* in = nullptr;
        std::string source;
        int lineNo = 0;
        // Left uninitialised: the longest line allowed is a megabyte, and zeroing it all would
        // touch every page of it for a script of a few short lines (getline writes only what it
        // reads).
        static constexpr std::size_t kBufferSize = kMaxScriptLine + 1;
        std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    };
    // What a command still has to do once it returned: frames to run, then (if any) a check
    // whose failure ends the script.
    struct Pending {
        int frames = 0;
        std::function<int()> then;
    };

    int execute(std::string_view line, int lineNo, std::string_view source);
    void queueFrames(int count);
    // Runs pending frames and checks, at most `budget` frames; kScriptOk with `budget` left
    // over, or the exit code of a check that failed.
    int drainPending(int& budget);
    void oneFrame();
    int finish(int code);
    int scriptError(std::string_view source, int lineNo, std::string_view text);
    int fail(const ScriptLine& line, std::string_view text) {
        return scriptError(line.source, line.number, text);
    }
    int screenshot(const std::string& path, std::string_view source, int lineNo);
    nlohmann::ordered_json state(bool takeLog);
    nlohmann::ordered_json stateFor(std::string_view pointer);  // what print and expect read

    int wait(const ScriptLine& line);
    int framesCommand(const ScriptLine& line);
    int click(const ScriptLine& line);
    int pointer(const ScriptLine& line);
    int key(const ScriptLine& line);
    int wheel(const ScriptLine& line);
    int pad(const ScriptLine& line);
    int window(const ScriptLine& line);
    int focus(const ScriptLine& line);
    int screenshotCommand(const ScriptLine& line);
    int axis(const ScriptLine& line);
    int load(const ScriptLine& line);
    int call(const ScriptLine& line);
    int ads(const ScriptLine& line);
    int dump(const ScriptLine& line);
    int print(const ScriptLine& line);
    int expect(const ScriptLine& line);

    EngineContext& engine_;
    ScriptOptions options_;
    std::ostream& out_;
    std::ostream& err_;
    std::function<bool()> stopRequested_;
    bool stopped_ = false;
    nlohmann::ordered_json lastDump_;
    bool haveDump_ = false;
    ScriptWindow* window_ = nullptr;
    ScriptCamera* camera_ = nullptr;
    std::unique_ptr<ScriptDesk> headlessDesk_;
    ScriptDesk* desk_ = nullptr;
    ReplayRecorder* recorder_ = nullptr;
    std::unique_ptr<Reader> reader_;  // the script being run, while it runs
    std::deque<Pending> pending_;
};

// The desktop conventions of a headless run, on the engine alone.
std::unique_ptr<ScriptDesk> makeHeadlessDesk(EngineContext& engine, int width, int height);

}  // namespace ts::app
