#pragma once
// The player's record on each level of the ladder: how many runs finished there, after how
// many the first fast pass came, and the best finish speed. Kept in the data folder's
// "records.txt" beside the ghosts (not in the progress store, whose keys are the game's rules);
// the finish panel's "NEW BEST" and the ladder's ending read it. A run without a data folder
// keeps no records.
//
//   trapspeed-records 1
//   Level1 runs 3 passed 2 best 212.437195
//
// A file the game cannot read whole (damaged, edited by hand) is said once and moved aside as
// "records.txt.bad-<UTC time>" before anything is written over it, so nothing is lost.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

class EngineContext;

struct LevelRecord {
    std::string level;          // the level's scene ("Level1")
    std::int32_t runs = 0;      // finished runs
    std::int32_t passedAt = 0;  // the run (1, 2 …) of the first fast pass; 0 none yet
    float best = 0.0f;          // km/h, the best finish speed
};

struct RunRecords {
    std::vector<LevelRecord> levels;

    const LevelRecord* find(std::string_view level) const;
    LevelRecord& at(std::string_view level);  // added when missing
};

std::string writeRunRecords(const RunRecords& records);
// False with `error` naming the line ("line 3: ...").
bool readRunRecords(std::string_view text, RunRecords& records, std::string& error);

class RunRecordBook {
  public:
    static constexpr const char* kFile = "records.txt";

    // The records of the engine's data folder as they are now; empty (and unwritable) without
    // one.
    explicit RunRecordBook(EngineContext& engine);
    bool kept() const { return kept_; }  // the run has a data folder
    const RunRecords& records() const { return records_; }

    // A run of `level` finished at `kmh`, a fast pass or not: counted, and the file saved.
    // Returns the best before this run (none when it is the level's first).
    std::optional<float> finished(std::string_view level, float kmh, bool fastPass);

  private:
    EngineContext& engine_;
    bool kept_ = false;
    bool setAside_ = false;  // the file on disk could not be read: keep it aside before writing
    RunRecords records_;
};

}  // namespace ts
