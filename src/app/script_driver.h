#pragma once
// The headless script driver: plays the engine without a window, one command a line.
// The command set is documented in docs/scripting.md.
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ts {
class EngineContext;
}

namespace ts::app {

// Exit codes of `trapspeed play --headless`.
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

    EngineContext& engine_;
    ScriptOptions options_;
    std::ostream& out_;
    std::ostream& err_;
    std::function<bool()> stopRequested_;
    bool stopped_ = false;
    nlohmann::ordered_json lastDump_;
    bool haveDump_ = false;
};

}  // namespace ts::app
