// The measured runs: questions turned into balance runs, played at once or on the measuring
// thread, and the answers kept in memory and in the data folder.
//
// Index of this file:
// - The kept file: writeFile, readFile
// - Construction: the balance run and the stamp, the thread
// - Questions: answer, waiting, betweenFrames, resourcesReloaded
// - The data folder: loadKept, keep, save
// - The thread: work, stop
#include "app/measured_runs.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "app/replay.h"
#include "flow/levels.h"
#include "platform/data_folder.h"

namespace ts::app {

namespace {

// Compared as a whole line by readFile, so a change to the layout of the answer lines needs
// another text here; otherwise old files would be read by the new rules.
constexpr std::string_view kMagic = "trapspeed-measured-runs 1";

// Nine significant digits bring a float back to exactly the same value. NaN gets a fixed spelling
// because parseNumber knows that one word only.
std::string number(double v) {
    if (std::isnan(v)) return "nan";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// Takes one blank-separated word and wants all of it used: std::stod alone would read "12x" as 12.
// It would also accept "inf", which the finite check refuses.
bool parseNumber(std::istream& in, double& v) {
    std::string word;
    if (!(in >> word)) return false;
    if (word == "nan") {
        v = std::nan("");
        return true;
    }
    // std::stod throws on a word that is no number or is out of range; caught here, a damaged file
    // is merely refused.
    try {
        std::size_t used = 0;
        v = std::stod(word, &used);
        return used == word.size() && std::isfinite(v);
    } catch (...) {
        return false;
    }
}

RunAnswer fromResult(const balance::RunResult& r) {
    RunAnswer a;
    a.finished = r.finished;
    a.finishKmh = r.finishKmh;
    a.zeroTo100Seconds = static_cast<float>(r.zeroTo100Seconds);
    a.runSeconds = static_cast<float>(r.runSeconds);
    a.error = r.error;
    return a;
}

}  // namespace

// ============================================================================ the kept file

std::string MeasuredRuns::writeFile(const std::string& stamp, const Kept& answers) {
    // One line per answer, the key last because it may contain blanks: a finished run at 182.5
    // km/h with no 0-100 time and 14.25 s becomes "1 182.5 nan 14.25 " and the key. Neither the
    // stamp nor a key may contain a line break.
    std::string out = std::string(kMagic) + "\nstamp " + stamp + "\n";
    for (const auto& [key, a] : answers)
        out += std::string(a.finished ? "1" : "0") + " " + number(a.finishKmh) + " " +
               number(a.zeroTo100Seconds) + " " + number(a.runSeconds) + " " + key + "\n";
    return out;
}

bool MeasuredRuns::readFile(std::string_view text, const std::string& stamp, Kept& answers) {
    std::istringstream in{std::string(text)};
    std::string line;
    if (!std::getline(in, line) || line != kMagic) return false;
    if (!std::getline(in, line) || line != "stamp " + stamp) return false;
    // Collected aside and moved out only at the end, so one bad line refuses the whole file and
    // leaves the caller's answers as they were.
    Kept read;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream w(line);
        int finished = 0;
        double finish = 0, zeroTo100 = 0, seconds = 0;
        // NaN passes for the 0-100 time alone; a finish speed or run time without a value makes
        // the file unusable.
        if (!(w >> finished) || (finished != 0 && finished != 1) || !parseNumber(w, finish) ||
            !parseNumber(w, zeroTo100) || !parseNumber(w, seconds) || std::isnan(finish) ||
            std::isnan(seconds))
            return false;
        std::string key;
        // Skips the blank after the last number, then takes the rest of the line, blanks included.
        std::getline(w >> std::ws, key);
        if (key.empty()) return false;
        RunAnswer a;
        a.finished = finished == 1;
        a.finishKmh = static_cast<float>(finish);
        a.zeroTo100Seconds = static_cast<float>(zeroTo100);
        a.runSeconds = static_cast<float>(seconds);
        read.emplace_back(std::move(key), a);
    }
    answers = std::move(read);
    return true;
}

// ============================================================================ construction

MeasuredRuns::MeasuredRuns(EngineContext& engine, const balance::Settings& settings, Mode mode)
    : MeasuredRuns(
          engine, mode,
          [settings](const balance::RunSpec& plan) {
              // The settings are captured by value, since in Background mode this runs on the
              // measuring thread long after the constructor's argument may be gone.
              return fromResult(balance::playRun(settings, plan));
          },
          [assets = resolveAssetsDir(settings.app)] {
              // The digest is taken at each call, not at construction, so the first question after
              // a live reload gets a stamp of the edited assets.
              const BuildIdentity build = buildIdentity();
              return build.version + " " + build.build + " assets " + assetsDigest(assets);
          }) {}

MeasuredRuns::MeasuredRuns(EngineContext& engine, Mode mode, Play play, Stamp stamp)
    : engine_(engine), mode_(mode), play_(std::move(play)), stampOf_(std::move(stamp)) {
    // Started in the body, once every member that work() uses has been constructed.
    if (mode_ == Mode::Background)
        thread_ = std::jthread([this](std::stop_token stop) { work(stop); });
}

MeasuredRuns::~MeasuredRuns() {
    stop();
}

// ============================================================================ questions

std::optional<RunAnswer> MeasuredRuns::answer(const RunQuestion& question) {
    // Known answers come first, then the thread, then playing on the spot. An empty result means
    // the question is with the thread, and the caller may simply ask again in a later frame.
    loadKept();
    const std::string key = question.key();
    if (auto it = known_.find(key); it != known_.end()) return it->second;
    Job job{key, balance::RunSpec{}, 0};
    job.plan.car = question.car;
    // Looked up here, on the caller's thread, because it reads the game's engine; the job carries
    // only the finished plan across.
    job.plan.level = levelTable(engine_).levelOfScene(question.level);
    job.plan.engine = question.engine;
    job.plan.boost = question.boost;
    job.plan.earnings = question.earnings;
    job.plan.frontCamber = question.tuning.frontCamber;
    job.plan.rearCamber = question.tuning.rearCamber;
    job.plan.frontTravel = question.tuning.frontTravel;
    job.plan.rearTravel = question.tuning.rearTravel;
    if (job.plan.level <= 0) {
        RunAnswer none;
        none.error = "\"" + question.level + "\" is no level of the ladder";
        return none;
    }
    {
        std::lock_guard lock(mutex_);
        if (thread_.joinable()) {
            // Only the first asking of a key queues a job, so a card that asks every frame does
            // not pile up runs.
            if (asked_.emplace(key, 1).second) {
                job.generation = generation_;
                queue_.push_back(std::move(job));
                wake_.notify_one();
            }
            return std::nullopt;
        }
    }
    // Reached in Immediate mode and after stop(). The mutex is already released, so it is not held
    // for the length of a run.
    const RunAnswer a = play_(job.plan);
    keep(key, a);
    return a;
}

// Without the thread, answer() would play the run inside this call, so nothing is done then.
void MeasuredRuns::prefetch(const RunQuestion& question) {
    if (mode_ == Mode::Background && thread_.joinable()) static_cast<void>(answer(question));
}

int MeasuredRuns::waiting() const {
    // Also counts runs already played whose answers betweenFrames has not collected yet.
    std::lock_guard lock(mutex_);
    return static_cast<int>(asked_.size());
}

void MeasuredRuns::betweenFrames() {
    std::vector<std::pair<Job, RunAnswer>> done;
    bool idle = false;
    {
        std::lock_guard lock(mutex_);
        // Swapped out under the lock and kept after it, so the thread is not held up by the map or
        // the file.
        done.swap(done_);
        for (const auto& [job, a] : done) asked_.erase(job.key);
        idle = queue_.empty();
    }
    // A job queued in generation 0 that comes back after a reload has raised the count to 1 was
    // played on the old assets, and is dropped.
    for (const auto& [job, a] : done)
        if (job.generation == generation_) keep(job.key, a);
    // Saved once a batch is in, not after every run of it.
    if (dirty_ && idle) save();
}

void MeasuredRuns::resourcesReloaded(EngineContext&, std::span<const std::string>) {
    std::lock_guard lock(mutex_);
    // A run under way cannot be called back; the raised count is what marks its answer as
    // outdated.
    ++generation_;
    queue_.clear();
    asked_.clear();
    known_.clear();
    order_.clear();
    loaded_ = false;
}

// ============================================================================ the data folder

void MeasuredRuns::loadKept() {
    if (loaded_) return;
    // Set before the reading, so a missing or refused file is not tried again at every question.
    loaded_ = true;
    stamp_ = stampOf_ ? stampOf_() : std::string();
    DataFolder* folder = dataFolder(engine_);
    if (!folder) return;
    std::string error;
    const std::optional<std::string> text = folder->read(kFile, error);
    Kept kept;
    // A file of another stamp leaves the error empty and is passed over silently; only a reading
    // error is logged.
    if (!text || !readFile(*text, stamp_, kept)) {
        if (!error.empty() && folder->firstTime("measured runs: read"))
            engine_.log().warning("measured runs: " + std::string(kFile) + ": " + error +
                                  "; the cards measure their runs again");
        return;
    }
    for (auto& [key, a] : kept)
        if (known_.emplace(key, a).second) order_.push_back(key);
}

void MeasuredRuns::keep(const std::string& key, const RunAnswer& answer) {
    // A run that could not be played is said on the card but not kept: it may play next time.
    if (!answer.error.empty()) {
        // Left out of order_, so it is neither saved nor counted against the limit, yet it answers
        // the same question until a reload.
        known_[key] = answer;
        return;
    }
    // A key already known keeps its place, so order_ holds no key twice; with 4096 kept, a new one
    // pushes out the oldest.
    if (known_.insert_or_assign(key, answer).second) order_.push_back(key);
    while (order_.size() > kMaxKept) {
        known_.erase(order_.front());
        order_.pop_front();
    }
    dirty_ = true;
}

void MeasuredRuns::save() {
    // Cleared even if the write fails, so a failing folder is tried again at the next new answer
    // and not every frame.
    dirty_ = false;
    DataFolder* folder = dataFolder(engine_);
    if (!folder || folder->readOnly()) return;
    Kept kept;
    kept.reserve(order_.size());
    // Written oldest first, so that loading the file restores the order in which answers are
    // dropped.
    for (const std::string& key : order_)
        if (auto it = known_.find(key); it != known_.end() && it->second.error.empty())
            kept.emplace_back(key, it->second);
    std::string error;
    if (!folder->write(kFile, writeFile(stamp_, kept), error) && !saveFailed_) {
        saveFailed_ = true;
        engine_.log().warning("measured runs: " + std::string(kFile) + " not saved: " + error +
                              "; the answers are kept for this run only");
    }
}

// ============================================================================ the thread

void MeasuredRuns::work(std::stop_token stop) {
#if defined(__linux__)
    // Below the game's own thread, so a measurement never costs a frame.
    setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
#endif
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The queue is checked before sleeping, so a question that arrived while a run was
            // playing is not missed.
            if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Played without the mutex, or the game's thread would wait in answer() for the whole run.
        RunAnswer a = play_(job.plan);
        std::lock_guard lock(mutex_);
        done_.emplace_back(std::move(job), std::move(a));
    }
}

void MeasuredRuns::stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    // Joined before the mutex is taken: the thread needs it to hand over its last answer, and
    // holding it here would block both for good.
    thread_.join();
    std::lock_guard lock(mutex_);
    queue_.clear();
    asked_.clear();
}

}  // namespace ts::app
