/*
 * Registers the balance subcommand and runs it when the command line is parsed. The option text is
 * first checked against the loaded level ladder, then expanded into a grid of single runs plus up
 * to two fresh-player simulations, which share one task index space and one pool of threads. Tasks
 * write only their own slot of the report, while an atomic counter feeds the progress line on
 * stderr. Once the tasks are done, the report goes to stdout and, if asked, to JSON and SVG files,
 * and the outcome becomes the exit code.
 */
#include "app/balance_command.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "app/balance.h"
#include "app/balance_report.h"
#include "app/game_setup.h"
#include "app/script_driver.h"
#include "flow/levels.h"
#include "platform/engine.h"

namespace ts::app {

namespace {

using namespace balance;

// Lists stay as raw text here because the upper bound for levels is known only after the ladder
// has been loaded; runBalance parses them.
struct BalanceArgs {
    std::string cars = "1,2,3,4,5,6,7,8,9,10";
    std::string levels;  // empty: every level of the ladder
    std::string engine = "0,5,10,20,40";
    std::string boost = "0,5,10,20,40";
    std::string earnings = "0";
    std::string policy = "cheapest";
    int jobs = 0;  // 0: one per hardware thread
    int simRuns = 150;
    std::string json;
    std::string plot;
};

// "1,3,5" → {1, 3, 5}, each within lo … hi, no repeats; false with a message naming the option.
bool parseList(const std::string& option, const std::string& text, int lo, int hi, const char* what,
               std::vector<int>& out, std::string& error) {
    out.clear();
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        // stol stops at the first character it cannot use and reports how many it took, so "3x"
        // gives used = 1 against a size of 2 and is refused. When it throws, used goes back to 0,
        // which no non-empty item matches; the empty item in "1,,3" has its own test.
        std::size_t used = 0;
        long v = 0;
        try {
            v = std::stol(item, &used);
        } catch (...) {
            used = 0;
        }
        if (item.empty() || used != item.size()) {
            error =
                option + ": \"" + item + "\" is not a whole number (expected a list like 1,3,5)";
            return false;
        }
        // Compared while still a long, so the casts to int below cannot change the value.
        if (v < lo || v > hi) {
            error = option + ": " + item + " is not " + what + " (" + std::to_string(lo) + " … " +
                    std::to_string(hi) + ")";
            return false;
        }
        if (std::find(out.begin(), out.end(), static_cast<int>(v)) != out.end()) {
            error = option + ": " + item + " is given twice";
            return false;
        }
        out.push_back(static_cast<int>(v));
    }
    // getline yields no last empty item for "1,3,", so the trailing comma has to be looked for in
    // the text itself. Empty text leaves out empty, and the short circuit then keeps back() from
    // being called on an empty string.
    if (out.empty() || text.back() == ',') {
        error = option + ": expected a comma-separated list, got \"" + text + "\"";
        return false;
    }
    return true;
}

std::string clock(double seconds) {
    // Rounds to the nearest second before splitting, so 59.6 shows as 1:00 and never as 0:60.
    const int s = static_cast<int>(seconds + 0.5);
    return std::to_string(s / 60) + ":" + (s % 60 < 10 ? "0" : "") + std::to_string(s % 60);
}

bool writeFile(const std::string& path, const std::string& text, const char* what) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    // Closing flushes the buffer, so the test below catches a failed open, a failed write and a
    // failed flush alike.
    f.close();
    if (!f) {
        std::cerr << "trapspeed balance: cannot write the " << what << " to \"" << path << "\"\n";
        return false;
    }
    return true;
}

int runBalance(const AppOptions& options, const BalanceArgs& a) {
    // The ladder the runs play on (its asset errors go to stderr with the engine's log).
    EngineContext::Config config;
    config.assetsRoot = resolveAssetsDir(options);
    EngineContext assets(std::move(config));
    const int ladder = levelTable(assets).count();
    // Tested after levelTable has run, so that errors from loading the ladder are already counted.
    if (assets.resources().errorCount() > 0 || ladder == 0) {
        std::cerr << "trapspeed balance: cannot read the level ladder (Config/Levels)\n";
        return kAssetError;
    }
    // The default goes through the same parser as typed text: a ladder of 3 becomes "1,2,3".
    std::string allLevels;
    for (int level = 1; level <= ladder; ++level)
        allLevels += (level > 1 ? "," : "") + std::to_string(level);

    Report report;
    std::string error;
    constexpr int kMaxUpgrade = 1000;  // prices stay far inside int32 cash
    if (!parseList("--cars", a.cars, 1, kCars, "a car", report.cars, error) ||
        !parseList("--levels", a.levels.empty() ? allLevels : a.levels, 1, ladder, "a level",
                   report.levels, error) ||
        !parseList("--engine", a.engine, 0, kMaxUpgrade, "an upgrade level", report.engine,
                   error) ||
        !parseList("--boost", a.boost, 0, kMaxUpgrade, "an upgrade level", report.boost, error) ||
        !parseList("--earnings", a.earnings, 0, kMaxUpgrade, "an upgrade level", report.earnings,
                   error)) {
        std::cerr << "trapspeed balance: " << error << "\n";
        return kScriptError;
    }
    const auto policy = parsePolicy(a.policy);
    if (!policy) {
        std::cerr << "trapspeed balance: --policy: \"" << a.policy
                  << "\" is not one of cheapest, engine-first, boost-first\n";
        return kScriptError;
    }
    report.settings.app = options;
    report.settings.app.seed = options.seed.value_or(1);
    report.settings.maxSimRuns = a.simRuns;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
    report.jobs =
        a.jobs > 0 ? a.jobs : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));

    // Earnings vary fastest and cars slowest; the default lists give 10 × 5 × 5 × 1 = 250 runs per
    // level.
    std::vector<RunSpec> specs;
    for (int car : report.cars)
        for (int level : report.levels)
            for (int e : report.engine)
                for (int b : report.boost)
                    for (int k : report.earnings) specs.push_back({car, level, e, b, k});
    // Sized before any thread starts: each task assigns to its own element, so the vector needs no
    // lock but must not be resized while tasks run.
    report.runs.resize(specs.size());
    if (a.simRuns > 0) {
        // The same policy is played twice, first without videos and then with them.
        report.sims.resize(2);
        report.sims[0].policy = report.sims[1].policy = *policy;
        report.sims[1].videos = true;
    }
    // The fresh players first: each is one long chain of runs.
    const int sims = static_cast<int>(report.sims.size());
    const int total = sims + static_cast<int>(specs.size());
    std::atomic<int> gridDone{0};
    const Settings& settings = report.settings;
    // Indices below sims are fresh players and the rest are grid runs: with two players, task 5
    // plays specs[3].
    auto task = [&](int i) {
        if (i < sims) {
            report.sims[i] = simulateFreshPlayer(settings, *policy, report.sims[i].videos);
        } else {
            report.runs[i - sims] = playRun(settings, specs[i - sims]);
            ++gridDone;
        }
    };
    const bool terminal = ::isatty(2) == 1;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto progress = [&](int tasksDone) {
        if (!terminal) return;
        const int n = gridDone.load();
        const int grid = static_cast<int>(specs.size());
        const double t = elapsed();
        constexpr int kWidth = 30;
        // Multiplied before dividing because this is integer arithmetic: 45 of 100 runs fill 13 of
        // the 30 cells.
        const int filled = grid > 0 ? kWidth * n / grid : kWidth;
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(kWidth, '.');
        std::cerr << "\r[" << bar << "] " << n << "/" << grid << " runs";
        if (sims > 0) {
            // A grid run may raise gridDone after tasksDone was sampled, making this difference
            // briefly negative; the output clamps it to 0.
            const int simsDone = tasksDone - n;
            std::cerr << ", fresh players " << std::max(0, simsDone) << "/" << sims;
        }
        std::cerr << "  " << clock(t);
        // Extrapolates from the mean wall time per finished grid run: 50 of 200 after 60 s leaves
        // 1.2 × 150 = 180 s, shown as 3:00. Requiring n > 0 also avoids a division by zero.
        if (n > 0 && n < grid) std::cerr << ", about " << clock(t / n * (grid - n)) << " left";
        // The carriage return erases nothing, so the trailing spaces cover the tail of a slightly
        // longer previous line.
        std::cerr << "   " << std::flush;
    };
    runParallel(total, report.jobs, task, progress);
    report.wallSeconds = elapsed();
    if (terminal)
        std::cerr << "\n";
    else
        std::cerr << "balance: " << specs.size() << " runs and " << sims << " fresh players in "
                  << clock(report.wallSeconds) << " on " << report.jobs << " threads\n";

    printReport(report, std::cout);
    int rc = 0;
    if (!a.json.empty() && !writeFile(a.json, reportJson(report).dump(1) + "\n", "JSON report"))
        rc = 1;
    if (!a.plot.empty() && !writeFile(a.plot, reportSvg(report), "plot")) rc = 1;
    // Failed runs are looked for only after the report is out, so the others' results still reach
    // the user. A file that could not be written keeps its code 1 even when runs failed too.
    bool broken = false;
    for (const RunResult& r : report.runs) broken |= !r.error.empty();
    for (const SimResult& s : report.sims) broken |= !s.error.empty();
    if (broken) {
        std::cerr << "trapspeed balance: some runs could not be played (see the error column)\n";
        if (rc == 0) rc = kAssetError;
    }
    return rc;
}

}  // namespace

void addBalanceCommand(CLI::App& app, const AppOptions& options, int& exitCode) {
    // Shared ownership, because CLI11 fills these fields and calls the callback during parsing,
    // after this function has returned. The callback holds options and exitCode by reference, so
    // the caller must keep both alive until parsing ends.
    auto args = std::make_shared<BalanceArgs>();
    auto* cmd = app.add_subcommand(
        "balance",
        "Play every car, level and upgrade state headless, holding the screen, and a fresh "
        "player up the ladder; print the table (docs/balance.md)");
    cmd->add_option("--cars", args->cars, "Cars to run, e.g. 1,3 (default all ten)");
    cmd->add_option("--levels", args->levels, "Levels to run, e.g. 1,2 (default all the ladder's)");
    cmd->add_option("--engine", args->engine, "Engine upgrade levels (default 0,5,10,20,40)");
    cmd->add_option("--boost", args->boost, "Boost upgrade levels (default 0,5,10,20,40)");
    cmd->add_option("--earnings", args->earnings, "Earnings upgrade levels (default 0)");
    cmd->add_option("--policy", args->policy,
                    "What the fresh player buys: cheapest, engine-first, boost-first");
    cmd->add_option("--jobs", args->jobs, "Runs at once (default: one per hardware thread)")
        ->check(CLI::Range(1, 1024));
    cmd->add_option("--sim-runs", args->simRuns,
                    "Runs the fresh player gets to climb the ladder (0: no fresh player)")
        ->check(CLI::Range(0, 10000));
    cmd->add_option("--json", args->json, "Write everything as JSON to this file");
    cmd->add_option("--plot", args->plot, "Write the SVG plot to this file");
    cmd->callback([args, &options, &exitCode] { exitCode = runBalance(options, *args); });
}

}  // namespace ts::app
