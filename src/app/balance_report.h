#pragma once
// The balance report: the text table, the JSON document and the SVG plot of a balance run
// (docs/balance.md).
#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/balance.h"

namespace ts::app::balance {

struct Report {
    Settings settings;
    std::vector<int> cars, levels, engine, boost, earnings;  // the grid asked for
    std::vector<RunResult> runs;                             // in grid order
    std::vector<SimResult> sims;
    int jobs = 1;
    double wallSeconds = 0.0;
};

// The run table, then the summaries (best cars, run times, flags) and the fresh players.
void printReport(const Report& report, std::ostream& out);
nlohmann::ordered_json reportJson(const Report& report);
// Finish speed against engine level per car, a panel per level with its fast-pass line, and
// the fresh players' level against run number.
std::string reportSvg(const Report& report);

}  // namespace ts::app::balance
