// The load-once shared record: built on the first get() only, its errors reported once with
// the store's prefix, a fallback when the resource is missing, set() taking over without a
// load, and a live reload building it again from exactly the files it was read from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/shared_record_store.h"

namespace ts::testing {
namespace {

// Checks when a shared record store builds its record, by counting calls to load() and matching
// captured log lines. One store parses a single asset through parseResource; the other reads two
// resources, the second named inside the first. Tests fetch records with get(), replace them with
// set(), or keep a handle filled by heldRecord. The reload tests rewrite an asset, refresh the
// resources, hand the replaced files to the engine and only then look at the record again.
struct Tuning {
    int grip = 1;
    // Set by the parse callback alone, so a parsed record whose grip stayed at 1 can be told from
    // the fallback, which has grip 1 as well.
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
        // The callback reports a problem through `errors` and still returns a record, which the
        // first build keeps: {"grip": "high"} gives fromAsset true and grip 1. An empty optional
        // is what a missing file or malformed JSON leads to.
        std::optional<Tuning> t = parseResource(
            engine, kResourcePath, [](const nlohmann::json& j, std::vector<std::string>& errors) {
                Tuning out{.fromAsset = true};
                const auto it = j.find("grip");
                // The end() test must come first, since the iterator may not be dereferenced when
                // the key is absent. A float such as 7.0 is refused too, as is_number_integer()
                // looks at the stored type and not at the value.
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
    // Compares pointers, so it holds only when both lookups return the very same record, not
    // merely equal values.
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
        // Removes the previous case's file. Without this the nullptr case would still find the
        // {"grip": "high"} asset and parse it.
        std::filesystem::remove_all(assets_ / "Config");
        if (c.asset) writeAsset("Config/Tuning.json", c.asset);
        EngineContext::Config config;
        config.assetsRoot = assets_;
        // A new engine for each case brings its own store and log, so the load count and the line
        // counts start from zero.
        EngineContext engine(config);
        engine.log().setEchoToStderr(false);

        TuningStore& store = sharedRecordStore<TuningStore>(engine);
        const auto record = store.get(engine);
        // The second get() is what gives "once" its meaning: a store that retried after a failure
        // would show two loads and a repeated line.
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
    // Fills the empty handle from the store. On later calls the handle is already set and is used
    // as it is, which is why it still reads 3 after the second set().
    EXPECT_EQ(heldRecord<TuningStore>(*engine_, held).grip, 3);
    EXPECT_EQ(store.loads, 0) << "no asset read, so nothing logged for the missing file";
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 0u);

    // A component's handle is fetched once: a later set() reaches new handles only.
    store.set(std::make_shared<Tuning>(Tuning{.grip = 5}));
    EXPECT_EQ(heldRecord<TuningStore>(*engine_, held).grip, 3);
    std::shared_ptr<const Tuning> fresh;
    EXPECT_EQ(heldRecord<TuningStore>(*engine_, fresh).grip, 5);
}

// Reads its grip from one file and its name from another, which it finds through the first: a
// reload must know both.
struct Pair {
    int grip = 0;
    std::string name;
};

class PairStore : public SharedRecordStore<Pair> {
  public:
    int loads = 0;

  private:
    Pair load(EngineContext& engine) override {
        ++loads;
        Pair p;
        const nlohmann::json* first = engine.resources().json("Config/Pair");
        if (!first) return p;
        p.grip = first->value("grip", 0);
        // The second path comes out of the first file's content, so the set of files this record
        // depends on is known only once load() has run, and can change from one build to the next.
        const nlohmann::json* second = engine.resources().json(first->value("names", ""));
        if (second) p.name = second->value("name", "");
        return p;
    }
};

class SharedRecordReloadTest : public EngineTest {
  protected:
    // What a live reload does when `files` changed: the resources read them again, then every
    // store hears which ones they replaced.
    Resources::Refreshed reload(std::vector<std::string> files) {
        const Resources::Refreshed done = engine_->resources().refresh({std::move(files), false});
        engine_->resourcesReloaded(done.replaced);
        return done;
    }
};

TEST_F(SharedRecordReloadTest, ARecordIsBuiltAgainWhenItsFileChangesAndKeptWhenTheBuildFails) {
    writeAsset("Config/Tuning.json", R"({"grip": 7})");
    TuningStore& store = sharedRecordStore<TuningStore>(*engine_);
    std::shared_ptr<const Tuning> held;
    EXPECT_EQ(heldRecord<TuningStore>(*engine_, held).grip, 7);

    writeAsset("Config/Other.json", "{}");
    reload({"Config/Other.json"});
    EXPECT_EQ(store.loads, 1) << "a file it was not read from leaves it alone";

    writeAsset("Config/Tuning.json", R"({"grip": 8})");
    reload({"Config/Tuning.json"});
    EXPECT_EQ(store.loads, 2);
    EXPECT_EQ(store.get(*engine_)->grip, 8);
    // A rebuild has to make a new record and swap the store's pointer. Writing 8 into the existing
    // one would change it under everybody who holds it.
    EXPECT_EQ(held->grip, 7) << "a behaviour holding the old record keeps it whole";

    struct Broken {
        const char* text;
        const char* logged;
    };
    // In the second text the column is that of the extra comma: {"grip": 9, takes up columns 1 to
    // 11, so the next character is at 12.
    const Broken broken[] = {
        {R"({"grip": "high"})", "Tuning.json: grip: expected an integer"},  // its own check
        {R"({"grip": 9,,})", "Tuning.json:1:12: malformed JSON"},           // the reader's
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.text);
        writeAsset("Config/Tuning.json", b.text);
        reload({"Config/Tuning.json"});
        // Unlike a first build, a failed rebuild does not hand out its own result: the callback's
        // record with grip 1 and the fallback are both dropped in favour of the 8. The second case
        // therefore starts from 8 as well.
        EXPECT_EQ(store.get(*engine_)->grip, 8) << "the last good record stays";
        EXPECT_EQ(engine_->log().countContaining(b.logged), 1u);
    }

    // Works only if the failed builds still count Tuning.json as a file they read; otherwise this
    // change would pass the store by.
    writeAsset("Config/Tuning.json", R"({"grip": 10})");
    reload({"Config/Tuning.json"});
    EXPECT_EQ(store.get(*engine_)->grip, 10) << "mended, it is read again";

    store.set(std::make_shared<Tuning>(Tuning{.grip = 3}));
    writeAsset("Config/Tuning.json", R"({"grip": 11})");
    reload({"Config/Tuning.json"});
    EXPECT_EQ(store.get(*engine_)->grip, 3) << "a record a tool set is not the asset's";
}

TEST_F(SharedRecordReloadTest, EveryFileTheBuildReadCountsAndTheNextBuildDecidesAgain) {
    writeAsset("Config/Pair.json", R"({"grip": 1, "names": "Config/NamesA"})");
    writeAsset("Config/NamesA.json", R"({"name": "first"})");
    writeAsset("Config/NamesB.json", R"({"name": "second"})");
    PairStore& store = sharedRecordStore<PairStore>(*engine_);
    EXPECT_EQ(store.get(*engine_)->name, "first");

    writeAsset("Config/NamesA.json", R"({"name": "first, renamed"})");
    reload({"Config/NamesA.json"});
    EXPECT_EQ(store.get(*engine_)->name, "first, renamed") << "the file read through the first";

    // Pointed at another file: from then on that one counts, and the old one no longer does.
    writeAsset("Config/Pair.json", R"({"grip": 2, "names": "Config/NamesB"})");
    reload({"Config/Pair.json"});
    EXPECT_EQ(store.get(*engine_)->name, "second");
    // Taken as the baseline after the switch to NamesB, so the check holds however many builds
    // came before it.
    const int loads = store.loads;
    reload({"Config/NamesA.json"});
    EXPECT_EQ(store.loads, loads);
    writeAsset("Config/NamesB.json", R"({"name": "second, renamed"})");
    reload({"Config/NamesB.json"});
    EXPECT_EQ(store.get(*engine_)->name, "second, renamed");
}

}  // namespace
}  // namespace ts::testing
