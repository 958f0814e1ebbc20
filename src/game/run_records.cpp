/*
 * Turns the level records into text, one line a level, and back, and keeps that text in the data
 * folder through a book that loads when built and saves at each finish. Reading is strict: one bad
 * line refuses the whole text, and the book then starts empty and marks the file to be moved
 * aside. finished() acts on that mark before it writes, so the old file is out of the way first.
 * Without a data folder the book counts in memory only.
 */
#include "game/run_records.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "platform/data_folder.h"
#include "platform/engine.h"

namespace ts {

namespace {

// Written and compared word for word, so changing it makes existing files count as unreadable.
constexpr const char* kMagic = "trapspeed-records 1";

}  // namespace

const LevelRecord* RunRecords::find(std::string_view level) const {
    for (const LevelRecord& r : levels)
        if (r.level == level) return &r;
    return nullptr;
}

// The reference points into the vector, so a later at() that adds a level can invalidate it, like
// a pointer from find().
LevelRecord& RunRecords::at(std::string_view level) {
    for (LevelRecord& r : levels)
        if (r.level == level) return r;
    levels.push_back({std::string(level)});
    return levels.back();
}

std::string writeRunRecords(const RunRecords& records) {
    std::string out = std::string(kMagic) + "\n";
    for (const LevelRecord& r : records.levels) {
        char buf[160];
        // Nine significant digits bring a float back exactly, so a reloaded best equals the one
        // saved.
        std::snprintf(buf, sizeof buf, " runs %d passed %d best %.9g\n", r.runs, r.passedAt,
                      static_cast<double>(r.best));
        out += r.level + buf;
    }
    return out;
}

bool readRunRecords(std::string_view text, RunRecords& records, std::string& error) {
    records = RunRecords{};
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(std::max(lineNo, 1)) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNo == 1) {
            if (line != kMagic)
                return fail("not a records file (the first line must be \"" + std::string(kMagic) +
                            "\")");
            continue;
        }
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::istringstream w(line);
        LevelRecord r;
        std::string runs, passed, best, extra;
        double kmh = 0.0;
        // The read of extra must fail, so trailing words refuse the line, as does a number too
        // large for its type. "Level1 runs 3 passed 4 best 200" is refused because the first pass
        // cannot come after the last run.
        if (!(w >> r.level >> runs >> r.runs >> passed >> r.passedAt >> best >> kmh) ||
            runs != "runs" || passed != "passed" || best != "best" || (w >> extra) || r.runs < 0 ||
            r.passedAt < 0 || r.passedAt > r.runs || !std::isfinite(kmh) || kmh < 0.0 || kmh > 1e4)
            return fail("expected \"LEVEL runs N passed N best KMH\"");
        if (records.find(r.level)) return fail("a second line for " + r.level);
        r.best = static_cast<float>(kmh);
        records.levels.push_back(std::move(r));
    }
    if (lineNo == 0) return fail("the file is empty");
    return true;
}

RunRecordBook::RunRecordBook(EngineContext& engine) : engine_(engine) {
    DataFolder* folder = dataFolder(engine);
    if (!folder) return;
    kept_ = true;
    std::string error;
    const auto text = folder->read(kFile, error);
    if (!text) {
        // No text and no error is taken as no file yet, which leaves nothing to move aside.
        if (!error.empty()) {
            setAside_ = true;
            if (folder->firstTime(kFile))
                engine.log().warning("records: " + error + "; it is kept aside at the next finish");
        }
        return;
    }
    if (!readRunRecords(*text, records_, error)) {
        // A refused text can leave the rows before the bad line behind, so they are dropped.
        records_ = RunRecords{};
        setAside_ = true;
        if (folder->firstTime(kFile))
            engine.log().warning("records: " + (folder->root() / kFile).string() + ": " + error +
                                 "; it is kept aside at the next finish and the records start "
                                 "again");
    }
}

std::optional<float> RunRecordBook::finished(std::string_view level, float kmh, bool fastPass) {
    LevelRecord& r = records_.at(level);
    std::optional<float> before;
    if (r.runs > 0) before = r.best;
    if (r.runs < INT32_MAX) ++r.runs;
    // Needs the count already raised above: from runs 2, passedAt 0 and best 205, a fast pass at
    // 212 gives runs 3, passedAt 3 and best 212, and returns 205.
    if (fastPass && r.passedAt == 0) r.passedAt = r.runs;
    if (!before || kmh > r.best) r.best = kmh;
    DataFolder* folder = dataFolder(engine_);
    if (!folder) return before;
    std::string error;
    if (setAside_) {
        std::string movedTo;
        if (folder->keepAside(kFile, movedTo, error)) {
            engine_.log().warning("records: kept the unreadable file as " + movedTo);
            setAside_ = false;
        } else {
            // Never written over: the player may still want what it holds.
            engine_.log().warning("records: the unreadable file could not be moved aside (" +
                                  error + "), so this run's record is not kept");
            return before;
        }
    }
    // A failed write is only logged; the caller still gets the earlier best.
    if (!folder->write(kFile, writeRunRecords(records_), error))
        engine_.log().warning("records: the run could not be kept: " + error);
    return before;
}

}  // namespace ts
