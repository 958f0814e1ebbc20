#pragma once
// Console output as usual, and each benchmark's run kept for the summary lines printed after
// it (with repetitions, the median).
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace ts::bench {

class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    // By the benchmark's function name, and by that name and its arguments ("BM_X/1").
    std::map<std::string, Run> runs, withArgs;
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& r : reports) {
            const std::string& name = r.run_name.function_name;
            const std::string full = r.run_name.args.empty() ? name : name + "/" + r.run_name.args;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if ((r.run_type == Run::RT_Iteration && !runs.contains(name)) || median) runs[name] = r;
            if ((r.run_type == Run::RT_Iteration && !withArgs.contains(full)) || median)
                withArgs[full] = r;
        }
        ConsoleReporter::ReportRuns(reports);
    }
    const Run* find(const std::string& name) const {
        const auto it = runs.find(name);
        if (it != runs.end()) return &it->second;
        const auto at = withArgs.find(name);
        return at == withArgs.end() ? nullptr : &at->second;
    }
};

}  // namespace ts::bench
