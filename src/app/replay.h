#pragma once
// Recording what the player did in a run, frame by frame, and playing it back to the same
// state (`trapspeed play --record FILE`, `--replay FILE`; the format is in docs/replays.md).
//
// A run is deterministic given the build, the assets, the seed, the start scene, the store's
// content at the start and the input of every frame. The recorder hears the input where the
// engine takes it (the Input model, button presses, the frame lengths), so a windowed run and
// a headless one record the same things and replay the same way.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/ref.h"
#include "platform/store/value_table.h"

namespace ts {
class EngineContext;
class Component;
}  // namespace ts

namespace ts::app {

// FNV-1a, 64 bits: a stable hash of bytes, the same on every machine.
inline constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash = kFnvOffset);
std::string hex64(std::uint64_t value);

// The game's version and what of the build decides its floating-point results: compiler,
// target and the flags that change arithmetic. Two builds with equal identities give equal
// runs.
struct BuildIdentity {
    std::string version;  // TS_VERSION
    std::string build;    // "gcc 12.2.0 x86_64 Release -O3 ..."
};
BuildIdentity buildIdentity();

// A digest of the assets folder: every file (path and bytes) except the scripts, which are
// inputs rather than game content. A different folder plays differently.
std::string assetsDigest(const std::filesystem::path& root);

// The finish speeds of a run (km/h, each crossing of a finish line by the player's car, in
// order), seen by looking at the cars between frames.
class FinishWatch {
  public:
    void observe(EngineContext& engine);
    const std::vector<float>& speeds() const { return speeds_; }

  private:
    struct Seen {
        Ref<Component> car;
        std::uint32_t bits;  // the last finish speed seen, as bits
    };
    std::vector<Seen> cars_;
    std::vector<float> speeds_;
};

// The state a run ends in, canonically: frame, time, scene, every rigid body's pose and
// velocities (path order), the store's content (key order); floats as their bit patterns.
std::string canonicalState(EngineContext& engine);
std::string stateHash(EngineContext& engine);  // FNV-1a 64 of canonicalState, 16 hex digits
// "run: finish 205.123459 km/h, state 0123456789abcdef" ("finish none" without a finish).
std::string runLine(const std::vector<float>& speeds, const std::string& hash);

// What a replay starts from.
struct ReplayStart {
    BuildIdentity build;
    std::string assets;  // assetsDigest
    std::uint64_t seed = 0;
    std::string scene;
    std::string ads = "on";  // the ad service's start state
    double adSeconds = 0.0;
    std::vector<StoreEntry> store;
};

// The longest line a replay file may have, its start record (which holds the store) included.
// Longer ones are refused, so a file of any size costs at most one such line of memory.
inline constexpr std::size_t kMaxReplayLine = 1 << 20;

// What a run reads and keeps, which its recording must never replace.
struct RecordGuard {
    std::filesystem::path dataDir;              // the progress store, the ghosts
    std::filesystem::path assetsDir;            // the game's content
    std::vector<std::filesystem::path> inputs;  // files the run reads (the script)
};

// Empty when `target` may take a recording: it does not exist yet or is a replay file, its
// folder exists, and it is neither in the data folder or the assets folder nor one of the
// run's inputs (by file, whatever path names it). Otherwise why not.
std::string recordTargetProblem(const std::filesystem::path& target, const RecordGuard& guard);

// Writes a replay file while the run goes on. Attach it to the engine after the start scene
// is chosen and before the first frame.
class ReplayRecorder final : public InputRecorder {
  public:
    // Records into a new temporary file beside `path` ("<name>.recording-<pid>-<n>", made with
    // O_EXCL, never through a link), which finish() renames to `path`: until then `path` is
    // as it was, and a recorder gone without finish() removes its temporary file. Check ok().
    explicit ReplayRecorder(const std::filesystem::path& path);
    ~ReplayRecorder() override;
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // Writes the start record and starts hearing the engine's input.
    void start(EngineContext& engine, const ReplayStart& start);
    // The last finishes and ad results, the end record with `line`, and stops hearing.
    void finish(const std::string& line);
    FinishWatch& finishes() { return finishes_; }

    // What the script driver gives besides device input.
    void sceneLoad(std::string_view scene);
    void adsCommand(const std::vector<std::string>& words);
    void call(std::string_view path, std::string_view operation);

    void frameStarts(double dt) override;
    void key(std::string_view key, bool down) override;
    void pointer(bool down) override;
    void axisOverride(std::string_view axis, const float* value) override;
    void click(std::string_view path) override;
    void adClosed() override;

  private:
    void write(const std::string& jsonLine);
    void writeAdResults();
    void fail(std::string error);
    bool commit();  // the temporary file, synced, renamed to path_

    std::filesystem::path path_;
    std::filesystem::path temp_;  // empty once renamed or removed
    std::FILE* out_ = nullptr;
    bool ok_ = false;
    std::string error_;
    EngineContext* engine_ = nullptr;
    FinishWatch finishes_;
    std::size_t adsReported_ = 0;  // requests whose result is in the file, in id order
};

// One record of a replay file after the start record.
struct ReplayRecord {
    enum class Kind { Frame, Key, Pointer, Axis, Click, Call, Load, Ads, AdClose, AdResult, End };
    Kind kind = Kind::Frame;
    int line = 0;                    // line in the file
    double dt = 0.0;                 // Frame
    bool down = false;               // Key, Pointer
    std::string name;                // key, axis, button or object path, scene, placement, end line
    std::string detail;              // Call: the operation; AdResult: the result
    std::optional<float> value;      // Axis: empty when cleared
    std::vector<std::string> words;  // Ads: the command
    int id = 0;                      // AdResult: the request
};

struct ReplayFile {
    std::string path;
    ReplayStart start;
    std::vector<ReplayRecord> records;
};

// Reads a whole replay file. On failure returns false with `error` naming the file and the
// line ("run.replay:17: ...").
bool readReplay(const std::filesystem::path& path, ReplayFile& file, std::string& error);

// Empty when `file` was recorded by this build on these assets; otherwise why it cannot play.
std::string replayRefusal(const ReplayFile& file, const std::string& assetsDigestHere);

// Feeds the records into the engine where they were first taken, calling `frame(dt)` for each
// frame. Returns 0, or 1 when the run went another way than recorded (a button that is not
// there, another ad result, another end), with the reason on `err`; stops early (130) when
// `stop` says so after a frame.
int playRecords(EngineContext& engine, const ReplayFile& file,
                const std::function<void(double)>& frame, FinishWatch& finishes, std::ostream& err,
                const std::function<bool()>& stop = {});

}  // namespace ts::app
