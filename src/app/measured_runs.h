#pragma once
// The game's measured runs (menus/measured_runs.h): each question played as the balance report
// plays a run (balance::playRun: a fresh engine of its own with an in-memory store, the upgrades
// bought in the shop, the screen held to the finish), its answer kept.
//
// Background (the windowed game): one thread of its own, at a low priority, plays the questions
// in the order they were asked, off the frame; answers come back between frames. A run takes
// some 20 ms of one core on the machine the balance report names (the ten cars of a level in
// 0.2 s), so a garage page's card fills in moments after the page shows. Immediate (scripts,
// replays, tools): the question is played inside the call that asks it, so a script sees the same
// card at the same frame every time.
//
// Either way, when the run has a data folder the answers are kept there as "measured-runs.txt"
// (through the data folder's own file layer: no links followed, replaced whole through a
// temporary file, nothing written while another process holds the folder), under a stamp of the
// build and of the assets folder's content: an answer is used again only by the same game on
// the same cars and levels, since any change of either may change what a run does. A file of
// another stamp, or one that cannot be read, is simply not used and is replaced by the next
// answers. At most kMaxKept answers are kept, the latest.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/app_options.h"
#include "app/balance.h"
#include "menus/measured_runs.h"

namespace ts::app {

class MeasuredRuns final : public RunMeasurer {
  public:
    enum class Mode { Immediate, Background };
    // Plays one run; called on the measuring thread in Background mode, so it must reach nothing
    // of the game's own engine.
    using Play = std::function<RunAnswer(const balance::RunSpec&)>;
    // The stamp kept answers must carry to be used again.
    using Stamp = std::function<std::string()>;

    static constexpr std::size_t kMaxKept = 4096;
    static constexpr const char* kFile = "measured-runs.txt";

    // Plays runs with balance::playRun and `settings` (the game's: its assets folder, the
    // balance report's seed 1), stamped with the build and the assets folder's content.
    MeasuredRuns(EngineContext& engine, const balance::Settings& settings, Mode mode);
    MeasuredRuns(EngineContext& engine, Mode mode, Play play, Stamp stamp);
    ~MeasuredRuns() override;
    MeasuredRuns(const MeasuredRuns&) = delete;
    MeasuredRuns& operator=(const MeasuredRuns&) = delete;

    std::optional<RunAnswer> answer(const RunQuestion& question) override;
    int waiting() const override;
    void prefetch(const RunQuestion& question) override;

    // Takes the thread's answers and keeps them in the data folder.
    void betweenFrames() override;
    // An edited asset may change any run: what was measured before is forgotten.
    void resourcesReloaded(EngineContext& engine, std::span<const std::string> files) override;

    // Waits for the run under way and ends the thread; questions asked later are played at once.
    // The game calls it before it exits: a process must not end under a running thread.
    void stop();

    using Kept = std::vector<std::pair<std::string, RunAnswer>>;  // question key, answer
    // The kept answers' file under `stamp`, and its reading: false (and nothing taken) for a
    // file of another stamp or one that is not such a file.
    static std::string writeFile(const std::string& stamp, const Kept& answers);
    static bool readFile(std::string_view text, const std::string& stamp, Kept& answers);

  private:
    struct Job {
        std::string key;
        balance::RunSpec plan;
        int generation = 0;
    };
    void loadKept();  // the data folder's file, once, on the first question after a (re)load
    void keep(const std::string& key, const RunAnswer& answer);
    void save();
    void work(std::stop_token stop);

    EngineContext& engine_;
    Mode mode_;
    Play play_;
    Stamp stampOf_;
    std::string stamp_;
    bool loaded_ = false;
    bool dirty_ = false;  // answers not yet in the data folder
    bool saveFailed_ = false;
    // Known answers by question key, and the order they came in (the oldest is dropped first).
    std::map<std::string, RunAnswer> known_;
    std::deque<std::string> order_;

    // Shared with the thread, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> queue_;
    std::vector<std::pair<Job, RunAnswer>> done_;
    std::map<std::string, int> asked_;  // keys queued or under way
    int generation_ = 0;                // raised by a live reload: older answers are dropped
    std::jthread thread_;
};

}  // namespace ts::app
