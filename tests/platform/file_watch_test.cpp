// Watching a folder: both watches (the kernel's and the scan) hear what an editor, a copy or a
// clean-up does anywhere below the folder, name each file once relative to it, and hand a change
// over only once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/file_watch.h"

namespace ts::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

struct WatchKind {
    const char* name;
    std::function<std::unique_ptr<FileWatch>(const fs::path&)> make;
    friend void PrintTo(const WatchKind& kind, std::ostream* out) { *out << kind.name; }
};

class FileWatchTest : public ::testing::TestWithParam<WatchKind> {
  protected:
    FileWatchTest() {
        std::string dir = (fs::temp_directory_path() / "ts_watch_XXXXXX").string();
        root_ = ::mkdtemp(dir.data());
        write("Cars/Car1.json", "{\"maxspeed\": 360}");
        write("Cars/Car2.json", "{\"maxspeed\": 300}");
        write("scenes.json", "{\"scenes\": []}");
    }
    ~FileWatchTest() override { fs::remove_all(root_); }

    // Each write has its own length: the scan compares sizes as well as times, and two writes
    // in one tick of the file system's clock share a modification time.
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel, std::ios::binary | std::ios::trunc) << text;
    }

    std::unique_ptr<FileWatch> watch() {
        auto w = GetParam().make(root_);
        if (!w) ADD_FAILURE() << GetParam().name << " watch could not be set up";
        return w;
    }

    fs::path root_;
};

TEST_P(FileWatchTest, NamesWrittenAddedAndRemovedFilesOnceEach) {
    auto w = watch();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->poll().empty()) << "nothing changed since the watch began";

    write("Cars/Car1.json", "{\"maxspeed\": 377}");
    write("Cars/Car1.json", "{\"maxspeed\": 3777}");  // written twice: named once
    write("Config/Levels.json", "{}");                // a new file in a new folder
    fs::remove(root_ / "scenes.json");
    const FileChanges changes = w->poll();
    EXPECT_FALSE(changes.everything);
    EXPECT_THAT(changes.files, ElementsAre("Cars/Car1.json", "Config/Levels.json", "scenes.json"));
    EXPECT_TRUE(w->poll().empty()) << "a change is handed over once";

    // The new folder is watched too.
    write("Config/Levels.json", "{\"levels\": []}");
    EXPECT_THAT(w->poll().files, ElementsAre("Config/Levels.json"));
}

TEST_P(FileWatchTest, HearsAnEditorsSaveByRenameAndATouch) {
    auto w = watch();
    ASSERT_TRUE(w);
    // Editors write a temporary file and move it over the old one.
    write("Cars/.Car2.json.swp", "{\"maxspeed\": 301, \"mass\": 1650}");
    fs::rename(root_ / "Cars/.Car2.json.swp", root_ / "Cars/Car2.json");
    FileChanges changes = w->poll();
    EXPECT_THAT(changes.files, Contains("Cars/Car2.json"));
    EXPECT_THAT(changes.files, Not(Contains("Cars/Car1.json")));

    // A touch: the same bytes with a new modification time.
    fs::last_write_time(root_ / "Cars/Car1.json",
                        fs::last_write_time(root_ / "Cars/Car1.json") + std::chrono::seconds(5));
    EXPECT_THAT(w->poll().files, ElementsAre("Cars/Car1.json"));
}

TEST_P(FileWatchTest, AFolderMovedInBringsItsFiles) {
    const fs::path outside = root_.string() + "-outside";
    fs::create_directories(outside / "Inner");
    std::ofstream(outside / "Inner" / "Car9.json") << "{}";
    auto w = watch();
    ASSERT_TRUE(w);
    fs::rename(outside, root_ / "Cars" / "Pack");
    EXPECT_THAT(w->poll().files, ElementsAre("Cars/Pack/Inner/Car9.json"));
    // And is watched from then on.
    std::ofstream(root_ / "Cars/Pack/Inner/Car9.json") << "{\"mass\": 1}";
    EXPECT_THAT(w->poll().files, ElementsAre("Cars/Pack/Inner/Car9.json"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileWatchTest,
                         ::testing::Values(WatchKind{"scan", watchFolderByScanning}
#if defined(__linux__)
                                           ,
                                           WatchKind{"kernel", watchFolderByKernel}
#endif
                                           ),
                         [](const ::testing::TestParamInfo<WatchKind>& info) {
                             return std::string(info.param.name);
                         });

TEST(FileChangesTest, MergeKeepsOneSortedListAndTheLostCount) {
    FileChanges a{{"b.json", "d.json"}, false};
    a.merge(FileChanges{{"a.json", "d.json"}, true});
    EXPECT_THAT(a.files, ElementsAre("a.json", "b.json", "d.json"));
    EXPECT_TRUE(a.everything);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(FileChanges{}.empty());
}

}  // namespace
}  // namespace ts::testing
