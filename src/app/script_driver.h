#pragma once
// The script driver: plays the engine from a script, one command a line, headless or
// through the window front-end. The command set is documented in docs/scripting.md.
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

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
    // Presses and releases where the button is drawn (a frame each); fails unless the
    // UI's hit test pressed that very button.
    virtual std::string click(const Button& button) = 0;
};

// The state `dump` prints: frame, time, active scene, every object with its shown
// components' public fields, the store's contents, and the log lines since the last dump.
nlohmann::ordered_json dumpState(EngineContext& engine, bool takeLog = true);

class ScriptDriver {
  public:
    ScriptDriver(EngineContext& engine, ScriptOptions options, std::ostream& out,
                 std::ostream& err);

    // Runs a whole script; returns one of ScriptExit.
    int run(std::string_view text, std::string_view sourceName);
    int run(std::istream& in, std::string_view sourceName);  // reads it line by line
    int runFile(const std::string& path);

    // Windowed runs: frames and input go through `window`, which also takes the
    // screenshots. Headless runs may set a camera for screenshots alone.
    void setWindow(ScriptWindow* window) {
        window_ = window;
        camera_ = window;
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
    int execute(std::string_view line, int lineNo, std::string_view source);
    int scriptError(std::string_view source, int lineNo, std::string_view text);
    int screenshot(const std::string& path, std::string_view source, int lineNo);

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
    ReplayRecorder* recorder_ = nullptr;
};

}  // namespace ts::app
