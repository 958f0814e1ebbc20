/*
 * Turns a finished balance report into three outputs: a plain text table with summaries, a JSON
 * document and an SVG picture. The three entry points take the same const Report and keep no state
 * between calls, so they can run in whatever order the caller likes. Text and SVG share the small
 * formatting helpers and the lookup of one run by its car, level and upgrades, while the JSON is a
 * direct copy of the fields. Summary tables and plots show one slice of the grid, the first boost
 * and first earnings entry, with the last boost added where it is higher. Fresh-player simulations
 * come after the grid in each output.
 */
#include "app/balance_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <tuple>

namespace ts::app::balance {

namespace {

// Run times a level should take from Play to the finish, game seconds.
constexpr double kShortestRun = 10.0;
// Both limits are themselves allowed: the count in printReport uses strict comparisons, so a run
// of exactly 10.0 or 40.0 seconds is not outside.
constexpr double kLongestRun = 40.0;

// snprintf never writes past the buffer, so a number longer than 63 characters is cut short rather
// than overflowing.
std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// With right set, the spaces go in front and the text lines up on its right edge: "42" at width 5
// becomes three spaces and "42". Text already as wide as the column comes back uncut, so a long
// value pushes the rest of its row along instead of losing digits.
std::string pad(const std::string& s, std::size_t width, bool right = true) {
    if (s.size() >= width) return s;
    const std::string fill(width - s.size(), ' ');
    return right ? fill + s : s + fill;
}

std::string joined(const std::vector<int>& v, const char* sep = ",") {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) out += sep;
        out += std::to_string(v[i]);
    }
    return out;
}

using State = std::tuple<int, int, int, int>;  // level, engine, boost, earnings

// The car is left out of the key on purpose of comparison: runs of different cars with the same
// level and upgrades land on the same key. The field order is also the sort order of the maps
// built on it, level first.
State stateOf(const RunSpec& s) {
    return {s.level, s.engine, s.boost, s.earnings};
}

// The fastest finished car of each level and upgrade state.
std::map<State, int> bestCars(const Report& r) {
    // Holds the leading car and its speed per state while scanning; the speed is dropped once the
    // winners are known.
    std::map<State, std::pair<int, float>> best;
    for (const RunResult& run : r.runs) {
        if (!run.finished || !run.error.empty()) continue;
        // try_emplace inserts only when the state is new and otherwise leaves the entry alone, so
        // one lookup serves both cases. The strict comparison below means a tie keeps the earlier
        // run: cars 2 and 5 both at 210 km/h, in that order, leave car 2 as the best.
        auto [it, fresh] = best.try_emplace(stateOf(run.plan), run.plan.car, run.finishKmh);
        if (!fresh && run.finishKmh > it->second.second) it->second = {run.plan.car, run.finishKmh};
    }
    std::map<State, int> out;
    for (auto& [state, car] : best) out[state] = car.first;
    return out;
}

// For each car, the cars at least as fast in every state both ran and faster in one.
std::map<int, std::vector<int>> dominatedBy(const Report& r) {
    // Indexed by car, then by state. If the same plan occurs twice, the later run replaces the
    // earlier one here.
    std::map<int, std::map<State, float>> speed;
    for (const RunResult& run : r.runs)
        if (run.finished && run.error.empty())
            speed[run.plan.car][stateOf(run.plan)] = run.finishKmh;
    std::map<int, std::vector<int>> out;
    // Each ordered pair is tested, because b beating a says nothing about a beating b. Example: a
    // runs 200 and 210 km/h, b runs 200 and 215 in the same two states. The tie keeps everywhere
    // true, the second state sets somewhere, and b is listed under a.
    for (auto& [a, as] : speed)
        for (auto& [b, bs] : speed) {
            if (a == b) continue;
            bool everywhere = true, somewhere = false, shared = false;
            for (auto& [state, v] : as) {
                auto it = bs.find(state);
                // A state that b did not finish is no evidence either way, so the verdict rests on
                // the shared states alone. Two cars that are equal in all of them do not dominate
                // each other.
                if (it == bs.end()) continue;
                shared = true;
                if (it->second < v) everywhere = false;
                if (it->second > v) somewhere = true;
            }
            if (shared && everywhere && somewhere) out[a].push_back(b);
        }
    return out;
}

// Linear scan that returns the first match, or null when the grid has no such run. Failed and
// unfinished runs are returned too, so callers test pass or finished themselves. The pointer
// refers into the report's own vector and is good only while that vector is unchanged.
const RunResult* find(const Report& r, int car, int level, int engine, int boost, int earnings) {
    for (const RunResult& run : r.runs)
        if (run.plan.car == car && run.plan.level == level && run.plan.engine == engine &&
            run.plan.boost == boost && run.plan.earnings == earnings)
            return &run;
    return nullptr;
}

void printSim(const SimResult& sim, std::ostream& out) {
    out << "\nfresh player, " << toString(sim.policy) << ", "
        << (sim.videos ? "videos watched" : "no videos") << ": ";
    bool any = false;
    // Levels count from 1 and the vector from 0, hence the l - 1. An entry of zero or less means
    // the level was not passed and is left out.
    for (std::size_t l = 1; l <= sim.runsToPass.size(); ++l)
        if (sim.runsToPass[l - 1] > 0) {
            out << (any ? ", " : "") << "level " << l << " passed on run " << sim.runsToPass[l - 1];
            any = true;
        }
    if (!any) out << "no fast pass";
    out << (sim.ladderDone ? "; ladder done in " + std::to_string(sim.runs.size()) + " runs"
                           : "; ladder NOT done in " + std::to_string(sim.runs.size()) + " runs")
        << "\n";
    if (!sim.error.empty()) out << "  error: " << sim.error << "\n";
    // The widths of the pad calls below add up to these headings, with the leading spaces counted
    // in: "   run" is 6, "  car" is 5, and so on. Change a heading and its width together.
    out << "   run  car level engine boost earn  finish  run_s pass      cash\n";
    for (const SimRun& s : sim.runs)
        out << pad(std::to_string(s.run), 6) << pad(std::to_string(s.car), 5)
            << pad(std::to_string(s.level), 6) << pad(std::to_string(s.engine), 7)
            << pad(std::to_string(s.boost), 6) << pad(std::to_string(s.earnings), 5)
            << pad(fixed(s.finishKmh, 1), 8) << pad(fixed(s.runSeconds, 1), 7)
            << pad(s.pass ? "pass" : "fail", 5) << pad(std::to_string(s.cashAfter), 10) << "\n";
}

}  // namespace

void printReport(const Report& r, std::ostream& out) {
    const Bounds& b = r.settings.bounds;
    // As in the fresh-player table, each heading is exactly as wide as the pad call for its
    // column. Flags and the error text come last because their length varies.
    out << "  car level engine boost earn  finish  run_s  line pass     cash  lat_m roll_deg  "
           "flags\n";
    for (const RunResult& run : r.runs) {
        const RunSpec& s = run.plan;
        out << pad(std::to_string(s.car), 5) << pad(std::to_string(s.level), 6)
            << pad(std::to_string(s.engine), 7) << pad(std::to_string(s.boost), 6)
            << pad(std::to_string(s.earnings), 5) << pad(fixed(run.finishKmh, 1), 8)
            << pad(fixed(run.runSeconds, 1), 7) << pad(fixed(run.thresholdKmh, 0), 6)
            << pad(run.pass ? "pass" : "fail", 5) << pad(std::to_string(run.cash), 9)
            << pad(fixed(run.maxLateral, 2), 7) << pad(fixed(run.maxRoll, 1), 9) << "  "
            << flags(run, b) << (run.error.empty() ? "" : " " + run.error) << "\n";
    }

    // Which car wins where.
    const auto best = bestCars(r);
    // Counts the states each car wins over the whole grid, with every boost and earnings level. A
    // car that wins nowhere has no entry, so the size of the map is the number of cars that are
    // best somewhere.
    std::map<int, int> wins;
    for (auto& [state, car] : best) ++wins[car];
    out << "\nbest car (fastest finish) per level and engine level";
    if (!r.boost.empty()) out << ", boost " << r.boost.front();
    if (!r.earnings.empty()) out << ", earnings " << r.earnings.front();
    out << ":\n  level";
    for (int e : r.engine) out << pad(std::string("e").append(std::to_string(e)), 5);
    out << "\n";
    for (int level : r.levels) {
        out << pad(std::to_string(level), 7);
        for (int e : r.engine) {
            // The table shows only the first boost and earnings entry, with 0 standing for an
            // empty list, so its cells can be fewer than the states counted below it. A dash marks
            // a state that no car finished without an error.
            auto it = best.find({level, e, r.boost.empty() ? 0 : r.boost.front(),
                                 r.earnings.empty() ? 0 : r.earnings.front()});
            out << pad(it == best.end() ? "-" : std::to_string(it->second), 5);
        }
        out << "\n";
    }
    out << "cars that are the best somewhere: " << wins.size() << " (";
    bool first = true;
    for (auto& [car, n] : wins) {
        out << (first ? "" : ", ") << "car " << car << " in " << n;
        first = false;
    }
    out << " of " << best.size() << " states)\n";
    for (auto& [car, others] : dominatedBy(r))
        out << "car " << car << " is nowhere faster than car" << (others.size() > 1 ? "s " : " ")
            << joined(others) << "\n";

    // Which cars can pass each level, and from which engine level at the lowest boost.
    out << "\nfast pass per level (lowest engine level that passes, at boost "
        << (r.boost.empty() ? 0 : r.boost.front()) << "):\n";
    for (int level : r.levels) {
        out << "  level " << level << ":";
        bool any = false;
        for (int car : r.cars)
            for (int e : r.engine) {
                // Engine levels are tried in list order and the first pass ends the search for
                // this car, so the one printed is the lowest when the list ascends. A null result,
                // for a combination not in the grid, counts as no pass.
                const RunResult* run = find(r, car, level, e, r.boost.empty() ? 0 : r.boost.front(),
                                            r.earnings.empty() ? 0 : r.earnings.front());
                if (run && run->pass) {
                    out << " car " << car << " e" << e;
                    any = true;
                    break;
                }
            }
        // Looks beyond the slice above at every run of the level, which separates a level passed
        // somewhere else in the grid from one that no run passed.
        bool anyAtAll = false;
        for (const RunResult& run : r.runs) anyAtAll |= run.plan.level == level && run.pass;
        if (!any) out << (anyAtAll ? " only with more boost" : " NONE in the grid");
        out << "\n";
    }

    // Run times and the bounds.
    double shortest = INFINITY, longest = 0.0;
    // Times, offsets and roll come from finished runs only. Flags are counted in a loop of their
    // own because an unfinished run can carry one too.
    int outside = 0, flagged = 0;
    float lateral = 0.0f, roll = 0.0f;
    for (const RunResult& run : r.runs) {
        if (!run.finished) continue;
        shortest = std::min(shortest, run.runSeconds);
        longest = std::max(longest, run.runSeconds);
        // The condition adds 0 or 1: a run of 9.9 s counts, one of 10.0 s does not.
        outside += run.runSeconds < kShortestRun || run.runSeconds > kLongestRun;
        lateral = std::max(lateral, run.maxLateral);
        roll = std::max(roll, run.maxRoll);
    }
    for (const RunResult& run : r.runs) flagged += !flags(run, b).empty();
    // When no run finished, shortest is still infinite and is printed as 0.0 instead of "inf".
    if (!r.runs.empty())
        out << "\nrun times " << fixed(std::isfinite(shortest) ? shortest : 0.0, 1) << " … "
            << fixed(longest, 1) << " s; " << outside << " of " << r.runs.size() << " runs outside "
            << fixed(kShortestRun, 0) << "–" << fixed(kLongestRun, 0)
            << " s\nlargest lateral offset " << fixed(lateral, 2) << " m (bounds: weave > "
            << fixed(b.weaveMetres, 1) << " m, off the road > " << fixed(b.roadMetres, 1)
            << " m), largest roll " << fixed(roll, 1) << "° (bound " << fixed(b.rollDegrees, 0)
            << "°); " << flagged << " runs flagged\n";

    for (const SimResult& sim : r.sims) printSim(sim, out);
    // Grid runs first, then one term per simulation: 120 grid runs and simulations of 30 and 25
    // print as "120 runs + 30 + 25".
    out << "\n" << r.runs.size() << " runs";
    for (const SimResult& sim : r.sims) out << " + " << sim.runs.size();
    out << " in " << fixed(r.wallSeconds, 1) << " s on " << r.jobs << " threads\n";
}

// ordered_json keeps keys in the order they were inserted, so the order of the statements here is
// the order in the document.
nlohmann::ordered_json reportJson(const Report& r) {
    using J = nlohmann::ordered_json;
    J j;
    // The seed is written even when none was set, as 1.
    j["grid"] = {{"cars", r.cars},
                 {"levels", r.levels},
                 {"engine", r.engine},
                 {"boost", r.boost},
                 {"earnings", r.earnings},
                 {"seed", r.settings.app.seed.value_or(1)},
                 {"maxRunSeconds", r.settings.maxRunSeconds}};
    j["bounds"] = {{"weaveMetres", r.settings.bounds.weaveMetres},
                   {"roadMetres", r.settings.bounds.roadMetres},
                   {"rollDegrees", r.settings.bounds.rollDegrees}};
    // Created as an array outright, since a default value would be written as null rather than []
    // when there are no runs.
    J runs = J::array();
    for (const RunResult& run : r.runs)
        runs.push_back({{"car", run.plan.car},
                        {"level", run.plan.level},
                        {"engine", run.plan.engine},
                        {"boost", run.plan.boost},
                        {"earnings", run.plan.earnings},
                        {"finished", run.finished},
                        {"finishKmh", run.finishKmh},
                        {"runSeconds", run.runSeconds},
                        {"thresholdKmh", run.thresholdKmh},
                        {"pass", run.pass},
                        {"cash", run.cash},
                        {"maxLateralMetres", run.maxLateral},
                        {"maxRollDegrees", run.maxRoll},
                        {"flags", flags(run, r.settings.bounds)},
                        {"error", run.error}});
    j["runs"] = std::move(runs);
    J sims = J::array();
    for (const SimResult& sim : r.sims) {
        J s;
        s["policy"] = toString(sim.policy);
        s["videos"] = sim.videos;
        s["ladderDone"] = sim.ladderDone;
        // An object, so that a player who passed nothing yields {} and not null. Keys are level
        // numbers as text, and levels not passed are absent: entries 3, 0, 7 become "1": 3 and
        // "3": 7.
        J passes = J::object();
        for (std::size_t l = 1; l <= sim.runsToPass.size(); ++l)
            if (sim.runsToPass[l - 1] > 0) passes[std::to_string(l)] = sim.runsToPass[l - 1];
        s["runsToPass"] = std::move(passes);
        J list = J::array();
        for (const SimRun& run : sim.runs)
            list.push_back({{"run", run.run},
                            {"level", run.level},
                            {"car", run.car},
                            {"engine", run.engine},
                            {"boost", run.boost},
                            {"earnings", run.earnings},
                            {"finishKmh", run.finishKmh},
                            {"runSeconds", run.runSeconds},
                            {"pass", run.pass},
                            {"cashAfter", run.cashAfter},
                            {"maxLateralMetres", run.maxLateral},
                            {"maxRollDegrees", run.maxRoll}});
        s["runs"] = std::move(list);
        s["error"] = sim.error;
        s["script"] = sim.script;
        sims.push_back(std::move(s));
    }
    j["sims"] = std::move(sims);
    j["jobs"] = r.jobs;
    j["wallSeconds"] = r.wallSeconds;
    return j;
}

namespace {

// Ten paints that tell apart on white.
constexpr const char* kCarColours[kCars] = {"#d62728", "#1f77b4", "#bcbd22", "#2ca02c", "#7f7f7f",
                                            "#9467bd", "#ff7f0e", "#17becf", "#8c564b", "#e377c2"};

// Works in one pass over the input, so the ampersand of an entity it has just written is not
// escaped again. Quotes go through unchanged, which suits text between tags but not attribute
// values.
std::string esc(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

// Maps data values to pixels for one plot. It is filled by position, so the order of the fields
// matters to the code that builds it.
struct Panel {
    double x, y, w, h;      // pixels of the plot area
    double x0, x1, y0, y1;  // data range
    // Divides by the width of the range, so x1 must differ from x0. reportSvg sees to that by
    // widening a single engine level and by starting its run count at 1.
    double px(double v) const { return x + (v - x0) / (x1 - x0) * w; }
    // SVG's y grows downwards, so the value is subtracted from the bottom edge. With y 70, h 220
    // and a range of 100 to 300, the value 100 lands at 290, 200 at 180 and 300 at 70.
    double py(double v) const { return y + h - (v - y0) / (y1 - y0) * h; }
};

void axes(std::ostringstream& s, const Panel& p, const std::string& title, const std::string& xl,
          const std::string& yl, double xStep, double yStep) {
    s << "<rect x='" << p.x << "' y='" << p.y << "' width='" << p.w << "' height='" << p.h
      << "' fill='#fafafa' stroke='#444'/>\n";
    s << "<text x='" << p.x + p.w / 2 << "' y='" << p.y - 8
      << "' text-anchor='middle' font-weight='bold'>" << esc(title) << "</text>\n";
    // Starts at the first multiple of the step inside the range: from 1 with step 2, the first
    // label is 2. The small tolerance keeps the last label when repeated addition ends slightly
    // above the limit. The step must be positive or the loop would not end; the callers pass 1 or
    // more.
    for (double v = std::ceil(p.y0 / yStep) * yStep; v <= p.y1 + 1e-9; v += yStep)
        s << "<line x1='" << p.x << "' y1='" << p.py(v) << "' x2='" << p.x + p.w << "' y2='"
          << p.py(v) << "' stroke='#ddd'/><text x='" << p.x - 4 << "' y='" << p.py(v) + 4
          << "' text-anchor='end' font-size='10'>" << v << "</text>\n";
    for (double v = std::ceil(p.x0 / xStep) * xStep; v <= p.x1 + 1e-9; v += xStep)
        s << "<text x='" << p.px(v) << "' y='" << p.y + p.h + 13
          << "' text-anchor='middle' font-size='10'>" << v << "</text>\n";
    s << "<text x='" << p.x + p.w / 2 << "' y='" << p.y + p.h + 28
      << "' text-anchor='middle' font-size='11'>" << esc(xl) << "</text>\n";
    s << "<text x='" << p.x - 36 << "' y='" << p.y + p.h / 2 << "' text-anchor='middle' "
      << "font-size='11' transform='rotate(-90 " << p.x - 36 << " " << p.y + p.h / 2 << ")'>"
      << esc(yl) << "</text>\n";
}

}  // namespace

std::string reportSvg(const Report& r) {
    std::ostringstream s;
    const int columns = 3;
    // Integer division rounded up: 9 levels take 3 rows, 10 take 4.
    const int rows = static_cast<int>((r.levels.size() + columns - 1) / columns);
    const double panelW = 330, panelH = 220, gapX = 80, gapY = 80, left = 60, top = 50;
    const double simH = r.sims.empty() ? 0 : 260;
    // The extra 90 pixels at the right hold the legend.
    const double width = left + columns * (panelW + gapX) + 90;
    const double height = top + rows * (panelH + gapY) + simH + 60;
    s << "<svg xmlns='http://www.w3.org/2000/svg' width='" << width << "' height='" << height
      << "' font-family='sans-serif' font-size='12'>\n<rect width='100%' height='100%' "
         "fill='white'/>\n";
    const int boost = r.boost.empty() ? 0 : r.boost.front();
    const int earnings = r.earnings.empty() ? 0 : r.earnings.front();
    // The highest boost level too, dashed, when the grid has more than one.
    const int topBoost = r.boost.empty() ? 0 : *std::max_element(r.boost.begin(), r.boost.end());
    s << "<text x='" << left << "' y='22' font-size='15' font-weight='bold'>Finish speed "
      << "against engine level, one line per car: boost " << boost;
    if (topBoost != boost) s << " solid, boost " << topBoost << " dashed";
    s << "; thick black: the level's fast-pass line</text>\n";

    double lo = INFINITY, hi = 0;
    for (const RunResult& run : r.runs)
        if (run.finished) {
            // The pass line is part of the range as well as the speed, so it stays inside the plot
            // for these runs. One range serves all the level panels, which makes heights
            // comparable between levels.
            lo = std::min<double>(lo, std::min(run.finishKmh, run.thresholdKmh));
            hi = std::max<double>(hi, std::max(run.finishKmh, run.thresholdKmh));
        }
    // With no finished run there is no range to take, so a fixed one keeps the axes drawable.
    if (!std::isfinite(lo)) lo = 0, hi = 400;
    // Widens the range to multiples of 50, the step of the grid lines. Speeds from 212 to 287 give
    // 200 to 300. The added 1 in the upper limit keeps a top speed of exactly 300 off the edge,
    // giving 350, and keeps the range from being empty when both limits are the same multiple.
    lo = std::floor(lo / 50) * 50;
    hi = std::ceil((hi + 1) / 50) * 50;
    const double e0 = r.engine.empty() ? 0 : *std::min_element(r.engine.begin(), r.engine.end());
    double e1 = r.engine.empty() ? 1 : *std::max_element(r.engine.begin(), r.engine.end());
    // A grid with one engine level, say 3, gets the range 3 to 4.
    if (e1 <= e0) e1 = e0 + 1;

    for (std::size_t i = 0; i < r.levels.size(); ++i) {
        const int level = r.levels[i];
        // The panels fill row by row. Index 4 is column 1 of row 1, so x is 60 + 410 = 470 and y
        // is 50 + 300 + 20 = 370.
        Panel p{left + static_cast<double>(i % columns) * (panelW + gapX),
                top + static_cast<double>(i / columns) * (panelH + gapY) + 20,
                panelW,
                panelH,
                e0,
                e1,
                lo,
                hi};
        // Spaces the engine labels so that about eight steps fit: a span of 20 gives a step of 3,
        // and a span of 8 or less a step of 1.
        axes(s, p, "Level " + std::to_string(level), "engine level", "km/h",
             std::max(1.0, std::ceil((e1 - e0) / 8)), 50);
        // Stays 0 when no run of this level has a threshold above 0, and then no line is drawn. If
        // runs differ, the last one counts.
        float line = 0;
        for (const RunResult& run : r.runs)
            if (run.plan.level == level && run.thresholdKmh > 0) line = run.thresholdKmh;
        if (line > 0)
            s << "<line x1='" << p.x << "' y1='" << p.py(line) << "' x2='" << p.x + p.w << "' y2='"
              << p.py(line) << "' stroke='#000' stroke-width='2.5' stroke-opacity='0.55'/>"
              << "<text x='" << p.x + p.w - 4 << "' y='" << p.py(line) - 4
              << "' text-anchor='end' font-size='10' fill='#000'>" << line << " km/h</text>\n";
        for (int car : r.cars)
            for (int b : {boost, topBoost}) {
                // Runs that are absent or unfinished add no point, so the line goes straight from
                // one neighbour to the next across the gap.
                std::string points;
                for (int e : r.engine)
                    if (const RunResult* run = find(r, car, level, e, b, earnings);
                        run && run->finished)
                        points += fixed(p.px(e), 1) + "," + fixed(p.py(run->finishKmh), 1) + " ";
                if (points.empty()) continue;
                // Cars are numbered from 1, so car 1 takes the first colour, and numbers above
                // kCars start the palette again. The legend uses the same formula and has to stay
                // in step with this one.
                s << "<polyline fill='none' stroke='" << kCarColours[(car - 1) % kCars]
                  << (b == boost ? "' stroke-width='1.8'"
                                 : "' stroke-width='1.2' stroke-dasharray='5,3'")
                  << " points='" << points << "'/>\n";
                // With a single boost level both passes of the loop would draw the same line; this
                // stops after the first, the solid one.
                if (topBoost == boost) break;
            }
    }
    // The legend, right of the top row.
    for (std::size_t k = 0; k < r.cars.size(); ++k) {
        // Falls in the strip reserved when the width was set, with one entry every 18 pixels.
        const double x = width - 80, y = top + 30 + static_cast<double>(k) * 18;
        s << "<line x1='" << x << "' y1='" << y << "' x2='" << x + 16 << "' y2='" << y
          << "' stroke='" << kCarColours[(r.cars[k] - 1) % kCars] << "' stroke-width='3'/>"
          << "<text x='" << x + 20 << "' y='" << y + 4 << "' font-size='11'>car " << r.cars[k]
          << "</text>\n";
    }

    if (!r.sims.empty()) {
        // Starting at 1 keeps the run axis from having zero length when no simulation holds a run.
        int most = 1;
        int ladder = 1;  // the levels of the ladder, the plot's height
        for (const SimResult& sim : r.sims) {
            most = std::max(most, static_cast<int>(sim.runs.size()));
            ladder = std::max(ladder, static_cast<int>(sim.runsToPass.size()));
        }
        Panel p{left,
                top + rows * (panelH + gapY) + 40,
                columns * (panelW + gapX) - gapX,
                simH - 80,
                0,
                static_cast<double>(most),
                1,
                static_cast<double>(ladder)};
        // Aims at about twelve run labels: 30 runs give a step of 3.
        axes(s, p, "Fresh player: level played against run number", "run", "level",
             std::max(1.0, std::ceil(most / 12.0)), 1);
        // Colours go by position in the list of simulations, and the seventh reuses the first.
        const char* paint[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b"};
        for (std::size_t k = 0; k < r.sims.size(); ++k) {
            const SimResult& sim = r.sims[k];
            // Each run adds two points at its level, so a change of level shows as a vertical
            // stroke at the shared run number. Run 1 on level 1 and run 2 on level 2 give (0,1),
            // (1,1), (1,2), (2,2).
            std::string points;
            // A step per run: the level it was played on, from run − 1 to run.
            for (const SimRun& run : sim.runs)
                points += fixed(p.px(run.run - 1), 1) + "," + fixed(p.py(run.level), 1) + " " +
                          fixed(p.px(run.run), 1) + "," + fixed(p.py(run.level), 1) + " ";
            s << "<polyline fill='none' stroke='" << paint[k % 6] << "' stroke-width='2' points='"
              << points << "'/>\n";
            // The plot has no separate legend: each simulation gets a caption in its own colour
            // inside the top left corner, 16 pixels below the one before.
            s << "<text x='" << p.x + 10 << "' y='" << p.y + 16 + static_cast<double>(k) * 16
              << "' fill='" << paint[k % 6] << "' font-size='11'>" << toString(sim.policy) << ", "
              << (sim.videos ? "videos" : "no videos") << ": "
              << (sim.ladderDone ? "ladder in " + std::to_string(sim.runs.size()) + " runs"
                                 : "ladder not done in " + std::to_string(sim.runs.size()))
              << "</text>\n";
        }
    }
    s << "</svg>\n";
    return s.str();
}

}  // namespace ts::app::balance
