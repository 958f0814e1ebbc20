// Persistence of the SQLite progress store: exact round trips, no writes for unchanged values,
// background saving, and survival of a killed process.
#include <signal.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/signal_flush.h"
#include "platform/store/sqlite_store.h"
#include "store_test_support.h"

namespace ts {
namespace {

using testing_support::ErrorLog;
using testing_support::TempDir;

const std::vector<int32_t> kInts = {
    10, 0, -1, 1500, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
const std::vector<float> kFloats = {
    810.0f,
    0.1f,
    0.02f,
    -1.25f,
    1.0f / 3.0f,
    -0.0f,  // SQLite's REAL would turn this into 0
    std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::max(),
    std::numeric_limits<float>::lowest(),
    std::numeric_limits<float>::infinity(),
    std::bit_cast<float>(uint32_t{0x7fc00123}),  // a NaN with payload: SQLite stores NaN as NULL
};

std::string intKey(std::size_t i) {
    return "int" + std::to_string(i);
}
std::string floatKey(std::size_t i) {
    return "float" + std::to_string(i);
}

void writeAll(KeyValueStore& store) {
    for (std::size_t i = 0; i < kInts.size(); ++i) store.setInt(intKey(i), kInts[i]);
    for (std::size_t i = 0; i < kFloats.size(); ++i) store.setFloat(floatKey(i), kFloats[i]);
}

// Every value written by writeAll reads back bit-exact.
void expectAll(const KeyValueStore& store) {
    for (std::size_t i = 0; i < kInts.size(); ++i) {
        EXPECT_EQ(store.getInt(intKey(i), 12345), kInts[i]) << intKey(i);
    }
    for (std::size_t i = 0; i < kFloats.size(); ++i) {
        EXPECT_EQ(std::bit_cast<uint32_t>(store.getFloat(floatKey(i), 12345.0f)),
                  std::bit_cast<uint32_t>(kFloats[i]))
            << floatKey(i) << " = " << kFloats[i];
    }
}

TEST(SqliteProgressStore, ValuesRoundTripBitExactAcrossARestart) {
    TempDir dir;
    ErrorLog log;
    {
        SqliteProgressStore store(dir.db(), log.sink());
        writeAll(store);
        store.flush();
    }
    SqliteProgressStore reopened(dir.db(), log.sink());
    expectAll(reopened);
    EXPECT_EQ(reopened.entries().size(), kInts.size() + kFloats.size());
    EXPECT_EQ(log.count(), 0u);
}

TEST(SqliteProgressStore, UnflushedValuesSurviveANormalClose) {
    TempDir dir;
    ErrorLog log;
    {
        SqliteProgressStore store(dir.db(), log.sink());
        store.setInt("Cash", 10);
        store.setFloat("engineTorque", 810.0f);
        store.setInt("Cash", 11);  // the last write wins
    }                              // no flush: the destructor saves
    SqliteProgressStore reopened(dir.db(), log.sink());
    EXPECT_EQ(reopened.getInt("Cash", 0), 11);
    EXPECT_EQ(reopened.getFloat("engineTorque", 0.0f), 810.0f);
}

TEST(SqliteProgressStore, RewritingAnUnchangedValueCostsNoStatements) {
    TempDir dir;
    ErrorLog log;
    SqliteProgressStore store(dir.db(), log.sink());
    const uint64_t atOpen = store.statementsExecuted();
    store.setInt("Cash", 2500);
    store.flush();
    const uint64_t firstWrite = store.statementsExecuted() - atOpen;
    EXPECT_GT(firstWrite, 0u);
    for (int frame = 0; frame < 10000; ++frame) {
        store.setInt("Cash", 2500);
        if (frame % 600 == 0) store.flush();  // pauses and scene loads in between
    }
    store.flush();
    EXPECT_EQ(store.statementsExecuted() - atOpen, firstWrite);

    // The same holds for floats, and bit-identical is the rule: -0.0 over 0.0 is a change.
    store.setFloat("Boost", 0.0f);
    store.flush();
    const uint64_t afterFloat = store.statementsExecuted();
    store.setFloat("Boost", 0.0f);
    store.flush();
    EXPECT_EQ(store.statementsExecuted(), afterFloat);
    store.setFloat("Boost", -0.0f);
    store.flush();
    EXPECT_GT(store.statementsExecuted(), afterFloat);
    // An int with the float's bits is a change of type, so it is written too.
    const uint64_t beforeType = store.statementsExecuted();
    store.setInt("Boost", 0);
    store.setInt("Boost", std::bit_cast<int32_t>(-0.0f));
    store.flush();
    EXPECT_GT(store.statementsExecuted(), beforeType);
}

TEST(SqliteProgressStore, BackgroundWriterSavesWithoutAFlush) {
    TempDir dir;
    ErrorLog log;
    SqliteProgressStore store(dir.db(), log.sink());
    const uint64_t atOpen = store.statementsExecuted();
    store.setInt("levelreach", 3);
    // The writer saves within its interval; poll generously so a slow machine does not fail.
    // BEGIN, the row and COMMIT: the count reaches +3 once the commit has returned.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (store.statementsExecuted() < atOpen + 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(store.statementsExecuted(), atOpen + 3) << "nothing was saved in the background";
    // A second connection (another process would see the same) finds the value on disk.
    SqliteProgressStore other(dir.db(), log.sink());
    EXPECT_EQ(other.getInt("levelreach", 0), 3);
}

TEST(SqliteProgressStore, ChangesInABurstShareCommits) {
    TempDir dir;
    ErrorLog log;
    SqliteProgressStore store(dir.db(), log.sink());
    const uint64_t atOpen = store.statementsExecuted();
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 2000; ++frame) store.setInt("Cash", frame);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    store.flush();
    // Each save is BEGIN + one row + COMMIT. The writer may save once per interval while the
    // loop runs, plus once at its start, plus the flush; never once per change.
    const auto intervals = static_cast<uint64_t>(elapsed / SqliteProgressStore::kWriteInterval);
    EXPECT_LE(store.statementsExecuted() - atOpen, 3 * (intervals + 2));
    EXPECT_EQ(store.getInt("Cash", -1), 1999);
}

// Without a writer thread (the browser build) nothing is written until the owner's call each
// frame finds the gather delay and the write interval passed; then one commit takes the burst,
// and the after-save hook hears every write that reached the file, a flush and a clear too.
TEST(SqliteProgressStore, WithoutAWriterThreadTheOwnersCallWritesOnceTheChangesAreDue) {
    TempDir dir;
    ErrorLog log;
    int saves = 0;
    SqliteProgressStore store(
        dir.db(), log.sink(), StoreAccess::ReadWrite,
        SqliteStoreOptions{.writerThread = false, .afterSave = [&saves] { ++saves; }});
    const uint64_t atOpen = store.statementsExecuted();
    const auto firstChange = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 100; ++frame) store.setInt("Cash", frame);
    store.writeIfDue();
    if (std::chrono::steady_clock::now() < firstChange + SqliteProgressStore::kGatherDelay) {
        EXPECT_EQ(store.statementsExecuted(), atOpen) << "written before the gather delay";
        EXPECT_EQ(saves, 0);
    }
    std::this_thread::sleep_for(SqliteProgressStore::kWriteInterval +
                                SqliteProgressStore::kGatherDelay);
    EXPECT_EQ(store.statementsExecuted(), atOpen) << "written without the owner's call";
    store.writeIfDue();
    EXPECT_EQ(store.statementsExecuted(), atOpen + 3);  // BEGIN, the row, COMMIT
    EXPECT_EQ(saves, 1);
    {
        SqliteProgressStore other(dir.db(), log.sink());
        EXPECT_EQ(other.getInt("Cash", -1), 99);
    }
    // Just written: the next change waits for the interval past its gather delay, unless
    // flushed.
    const auto written = std::chrono::steady_clock::now();
    store.setInt("Cash", 100);
    std::this_thread::sleep_for(2 * SqliteProgressStore::kGatherDelay);
    store.writeIfDue();
    if (std::chrono::steady_clock::now() < written + SqliteProgressStore::kWriteInterval) {
        EXPECT_EQ(saves, 1) << "written again within the interval";
    }
    store.flush();
    EXPECT_EQ(saves, 2);
    store.clear();
    EXPECT_EQ(saves, 3);
    store.writeIfDue();  // nothing left to write
    EXPECT_EQ(saves, 3);
    EXPECT_EQ(log.count(), 0u);
}

TEST(SqliteProgressStore, ClearIsPersistent) {
    TempDir dir;
    ErrorLog log;
    {
        SqliteProgressStore store(dir.db(), log.sink());
        store.setInt("locked2", 1);
        store.setInt("rate", 5);
        store.flush();
        store.clear();
        store.setInt("rate", 100);
    }
    SqliteProgressStore reopened(dir.db(), log.sink());
    EXPECT_FALSE(reopened.has("locked2"));
    EXPECT_EQ(reopened.getInt("rate", 0), 100);
}

// The child is forked from this process ("fast" death tests), so it shares the fixture's folder.
// No store is open in the parent at that moment, so no other thread exists to be cut off.
class KilledProcess : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
    TempDir dir_;
};

TEST_F(KilledProcess, FlushedValuesSurviveSigkill) {
    EXPECT_EXIT(
        {
            SqliteProgressStore store(dir_.db(), stderrErrorSink());
            writeAll(store);
            store.flush();
            raise(SIGKILL);  // no destructor, no atexit, no close
        },
        ::testing::KilledBySignal(SIGKILL), "");
    ErrorLog log;
    SqliteProgressStore reopened(dir_.db(), log.sink());
    expectAll(reopened);
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(KilledProcess, BackgroundSavedValuesSurviveSigkill) {
    EXPECT_EXIT(
        {
            SqliteProgressStore store(dir_.db(), stderrErrorSink());
            const uint64_t atOpen = store.statementsExecuted();
            store.setInt("levelreach", 4);
            store.setFloat("engineTorque", 20.0f);
            // Wait until the writer's commit (BEGIN + 2 rows + COMMIT) has happened.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (store.statementsExecuted() < atOpen + 4 &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    ErrorLog log;
    SqliteProgressStore reopened(dir_.db(), log.sink());
    EXPECT_EQ(reopened.getInt("levelreach", 0), 4);
    EXPECT_EQ(reopened.getFloat("engineTorque", 0.0f), 20.0f);
}

TEST(ExitSignalWatch, SigtermOnlyRaisesTheFlagAndTheLoopFlushes) {
    TempDir dir;
    ErrorLog log;
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    {
        SqliteProgressStore store(dir.db(), log.sink());
        ExitSignalWatch watch;
        store.setInt("Cash", 42);
        EXPECT_FALSE(watch.flushIfExitRequested(store));
        raise(SIGTERM);  // handled: the test process carries on
        EXPECT_TRUE(watch.exitRequested());
        EXPECT_EQ(watch.requestedSignal(), SIGTERM);
        EXPECT_TRUE(watch.flushIfExitRequested(store));
        SqliteProgressStore other(dir.db(), log.sink());
        EXPECT_EQ(other.getInt("Cash", 0), 42);
    }
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);  // previous disposition restored
    ExitSignalWatch fresh;
    EXPECT_FALSE(fresh.exitRequested());
}

}  // namespace
}  // namespace ts
