// Cost of the per-frame "Cash" write: an unchanged value, a changed value, and a plain
// std::unordered_map<std::string, int> write for scale, all in one run. The unchanged write also
// counts heap allocations (it should make none).
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/store/sqlite_store.h"

#include "common/alloc_counter.h"

namespace {

// A store in a private temporary folder, removed at exit.
class BenchStore {
  public:
    BenchStore() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ts-store-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
        store_.emplace(dir_ / "progress.db");
        for (int i = 0; i < 60; ++i) store_->setInt("key" + std::to_string(i), i);  // a full game
        store_->setInt("Cash", 1000);
        store_->flush();
    }
    ~BenchStore() {
        store_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ts::SqliteProgressStore& store() { return *store_; }

  private:
    std::filesystem::path dir_;
    std::optional<ts::SqliteProgressStore> store_;
};

void BM_UnchangedWrite(benchmark::State& state) {
    BenchStore bench;
    ts::SqliteProgressStore& store = bench.store();
    const std::string_view key = "Cash";
    const uint64_t statementsBefore = store.statementsExecuted();
    const long long allocationsBefore = ts::bench::allocationCount();
    for (auto _ : state) {
        store.setInt(key, 1000);
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(ts::bench::allocationCount() - allocationsBefore));
    state.counters["statements"] =
        benchmark::Counter(static_cast<double>(store.statementsExecuted() - statementsBefore));
}
BENCHMARK(BM_UnchangedWrite);

void BM_ChangedWrite(benchmark::State& state) {
    BenchStore bench;
    ts::SqliteProgressStore& store = bench.store();
    const std::string_view key = "Cash";
    int32_t cash = 0;
    const long long allocationsBefore = ts::bench::allocationCount();
    for (auto _ : state) {
        store.setInt(key, ++cash);
        benchmark::ClobberMemory();
    }
    // Includes the writer thread's allocations for its batches, if it saved meanwhile.
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(ts::bench::allocationCount() - allocationsBefore));
}
BENCHMARK(BM_ChangedWrite);

void BM_PlainUnorderedMapWrite(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < 60; ++i) map["key" + std::to_string(i)] = i;
    map["Cash"] = 1000;
    const std::string key = "Cash";
    for (auto _ : state) {
        map[key] = 1000;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainUnorderedMapWrite);

// Prints each store write's cost as a multiple of the plain map write.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}  // plain text: the output goes to logs
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto plain = times_.find("BM_PlainUnorderedMapWrite");
        if (plain == times_.end() || plain->second <= 0.0) return;
        for (const char* name : {"BM_UnchangedWrite", "BM_ChangedWrite"}) {
            if (auto it = times_.find(name); it != times_.end()) {
                std::printf("%s / plain unordered_map write: %.2fx\n", name,
                            it->second / plain->second);
            }
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
