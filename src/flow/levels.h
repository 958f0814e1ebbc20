#pragma once
// The level ladder: assets/Config/Levels.json (resource "Config/Levels"), one row per level in
// ladder order. Level N is row N − 1 and stands at scene-list index N − 1; there is no menu
// scene: every level carries the garage, the shop, the level selector and the settings.
//
// Everything that knows the levels reads this one table: the finish lines and their fast passes,
// the boot object's resume, the level selector's pages and the balance tool. The numbered
// members and operations of a level (LevelImg1 …, LoadLVL1 …, Nextlvl2 …) are registered in loops
// over it, so a level added to the table needs no code. Each row also carries the course the
// scene generator builds ("course"); the game does not read it. With live reload an edited row's
// lines, keys and tags reach the scenes loaded after it; the numbered names are registered when
// the game starts, so a level added or removed takes a restart.
//
//   const LevelRow* row = levelTable(engine).level(3);  // "Level3", its finish, its line
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/shared_record_store.h"

namespace ts {

struct LevelRow {
    std::string scene;          // the level's scene ("Level3")
    std::string unlockKey;      // progress key that opens it ("lockedlvl3"); empty for the first
    std::string nextButtonTag;  // tag of the finish panel's button that leads to it from the
                                // level before ("nexttrei"); empty for the first
    std::string finishTag;      // tag of the level's finish volume ("Finish3")
    // km/h; a finish strictly faster passes and opens the next level (never, until it is read)
    float fastPass = std::numeric_limits<float>::infinity();
};

struct LevelTable {
    std::vector<LevelRow> levels;  // in ladder order

    int count() const { return static_cast<int>(levels.size()); }
    // Level n (1 … count()); nullptr outside the ladder.
    const LevelRow* level(int n) const {
        return n >= 1 && n <= count() ? &levels[static_cast<std::size_t>(n - 1)] : nullptr;
    }
    // The level whose scene is `scene`; 0 for any other scene.
    int levelOfScene(std::string_view scene) const;
    // The level whose line the finish of `level` is judged by: the first level before the last
    // with the same finish tag (itself, but for a last level sharing an earlier one's tag, as
    // "Level6" ends on "Finish5"); a pass there opens the level after it. 0 when none: its
    // finish shows nothing.
    int finishRowOf(int level) const;
};

// Reads the table from its JSON form ({"levels": [rows]}). Every fault is one line in `errors`
// naming the JSON path ("/levels/2/fastPass: expected km/h above 0, got a string"). A faulty row
// keeps its place, so the levels after it keep their numbers; a faulty fast-pass line is never
// passed and a faulty key or tag is empty, so damaged content unlocks nothing.
LevelTable parseLevelTable(const nlohmann::json& json, std::vector<std::string>& errors);

class LevelTableStore : public SharedRecordStore<LevelTable> {
  public:
    static constexpr std::string_view kResourcePath = "Config/Levels";

  private:
    // Faults are asset errors naming the file and the JSON path: tools exit non-zero; a malformed
    // file gives an empty ladder. An assets folder without the file (a tool's or a test's few
    // scenes) has no levels; the game's own folder carries it, and its level scenes bind the
    // operations registered from it.
    LevelTable load(EngineContext& engine) override;
};

// The engine's ladder, loaded on first use. The reference stays valid until a tool or test
// replaces the record with LevelTableStore::set.
const LevelTable& levelTable(EngineContext& engine);

}  // namespace ts
