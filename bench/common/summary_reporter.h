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
    std::map<std::string, Run> runs;
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& r : reports) {
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Iteration && !runs.contains(name))
                runs[name] = r;
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                runs[name] = r;
        }
        ConsoleReporter::ReportRuns(reports);
    }
    const Run* find(const std::string& name) const {
        const auto it = runs.find(name);
        return it == runs.end() ? nullptr : &it->second;
    }
};

}  // namespace ts::bench
