// The load-once shared record: built on the first get() only, its errors reported once with
// the store's prefix, a fallback when the resource is missing, and set() taking over without a
// load.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/shared_record_store.h"

namespace ts::testing {
namespace {

// Checks how a store built on SharedRecordStore loads its record, keeps it and hands it out, using
// a small record type and a store that counts its loads. The first get() runs load(), which parses
// the JSON asset or falls back to a default record; a later get() must hand out the same record
// without raising the count. set() places a record directly, so load() does not run. heldRecord()
// fills a caller's empty handle from the store and afterwards answers from that handle.
struct Tuning {
    int grip = 1;
    // Tells a parsed record from the fallback: the parse callback sets it to true, while the plain
    // Tuning{} leaves it false, even where both end up with grip 1.
    bool fromAsset = false;
};

// Counts its loads, so a second parse of the asset shows.
class TuningStore : public SharedRecordStore<Tuning> {
  public:
    static constexpr std::string_view kResourcePath = "Config/Tuning";
    int loads = 0;

  private:
    Tuning load(EngineContext& engine) override {
        ++loads;
        // The result is empty when the file is missing or is not JSON. A wrong type inside valid
        // JSON still gives a record, so {"grip": "high"} yields grip 1 with fromAsset true and no
        // fallback line.
        std::optional<Tuning> t =
            parseResource(engine, kResourcePath,
                          [](const nlohmann::json& j, std::vector<std::string>& errors) {
                              Tuning out{.fromAsset = true};
                              const auto it = j.find("grip");
                              // The end check must come first, because an end iterator may not be
                              // dereferenced. A string or a number such as 7.0 fails the integer
                              // test and leaves the default grip.
                              if (it == j.end() || !it->is_number_integer())
                                  errors.push_back("grip: expected an integer");
                              else
                                  out.grip = it->get<int>();
                              return out;
                          });
        if (!t) engine.log().error("Tuning.json: falling back to defaults");
        return t.value_or(Tuning{});
    }
};

using SharedRecordStoreTest = EngineTest;

TEST_F(SharedRecordStoreTest, LoadsOnceAndEveryLookupSharesTheRecord) {
    writeAsset("Config/Tuning.json", R"({"grip": 7})");
    TuningStore& store = sharedRecordStore<TuningStore>(*engine_);
    const auto first = store.get(*engine_);
    EXPECT_EQ(&sharedRecordStore<TuningStore>(*engine_), &store) << "one store per engine";
    // Compares the handles, not the contents, so an equal copy of the record would fail here.
    EXPECT_EQ(sharedRecordStore<TuningStore>(*engine_).get(*engine_), first);
    EXPECT_EQ(store.loads, 1);
    EXPECT_TRUE(first->fromAsset);
    EXPECT_EQ(first->grip, 7);
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 0u);
}

TEST_F(SharedRecordStoreTest, ParseErrorsAndAMissingAssetAreReportedOnce) {
    struct Case {
        const char* asset;  // nullptr: no file
        const char* expectedLine;
        bool fromAsset;
    };
    const Case cases[] = {
        {R"({"grip": "high"})", "Tuning.json: grip: expected an integer", true},
        {nullptr, "Tuning.json: falling back to defaults", false},
        {"{ not json", "Tuning.json: falling back to defaults", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asset ? c.asset : "(no file)");
        // Clears the file of the case before; without this the nullptr case would find the old
        // asset and load it.
        std::filesystem::remove_all(assets_ / "Config");
        if (c.asset) writeAsset("Config/Tuning.json", c.asset);
        // A store belongs to its engine and keeps its record, so each case needs a new engine to
        // get a first load and an empty log.
        EngineContext::Config config;
        config.assetsRoot = assets_;
        EngineContext engine(config);
        engine.log().setEchoToStderr(false);

        TuningStore& store = sharedRecordStore<TuningStore>(engine);
        const auto record = store.get(engine);
        store.get(engine);
        EXPECT_EQ(store.loads, 1);
        EXPECT_EQ(record->fromAsset, c.fromAsset);
        EXPECT_EQ(record->grip, 1) << "the default stays";
        EXPECT_EQ(engine.log().countContaining(c.expectedLine), 1u) << "logged once";
    }
}

TEST_F(SharedRecordStoreTest, SetTakesOverWithoutLoadingAndHeldHandlesKeepTheirRecord) {
    TuningStore& store = sharedRecordStore<TuningStore>(*engine_);
    store.set(std::make_shared<Tuning>(Tuning{.grip = 3}));
    std::shared_ptr<const Tuning> held;
    // The handle is still empty, so this call fetches the record with grip 3 into it; the same
    // handle is used again after the second set().
    EXPECT_EQ(heldRecord<TuningStore>(*engine_, held).grip, 3);
    EXPECT_EQ(store.loads, 0) << "no asset read, so nothing logged for the missing file";
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 0u);

    // A component's handle is fetched once: a later set() reaches new handles only.
    store.set(std::make_shared<Tuning>(Tuning{.grip = 5}));
    EXPECT_EQ(heldRecord<TuningStore>(*engine_, held).grip, 3);
    std::shared_ptr<const Tuning> fresh;
    EXPECT_EQ(heldRecord<TuningStore>(*engine_, fresh).grip, 5);
}

}  // namespace
}  // namespace ts::testing
