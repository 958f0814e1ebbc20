// The data folder's small files: names confined to the folder, links inside it never followed,
// whole-file replacement that leaves nothing half written, damaged files kept aside.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data_folder.h"

namespace ts {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string slurp(const fs::path& p) {
    std::stringstream ss;
    ss << std::ifstream(p).rdbuf();
    return ss.str();
}

// Every entry below `dir`, links included, as paths relative to it.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Checks which names DataFolder accepts and how its reads and writes report failure, against real
// files. Each test gets a fresh temporary directory, removed with its contents afterwards, and
// uses a `data` folder inside it that does not exist at first, so tests can see whether a call
// created it.
class DataFolderTest : public ::testing::Test {
  protected:
    DataFolderTest() {
        std::string dir = (fs::temp_directory_path() / "ts_datafolder_XXXXXX").string();
        dir_ = ::mkdtemp(dir.data());
    }
    ~DataFolderTest() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(DataFolderTest, NamesThatCouldLeaveTheFolderAreRefused) {
    // Depth is limited too: five parts are refused here, while the four of "a/b/c/d" are accepted
    // below.
    for (const char* name : {"", "/etc/passwd", "../x", "ghosts/../../x", "a//b", "a/", ".hidden",
                             "ghosts/.x", "a\\b", "a b", "a/b/c/d/e", "naïve", "x\n"}) {
        EXPECT_FALSE(DataFolder::validName(name)) << name;
        DataFolder folder(dir_ / "data");
        std::string error;
        EXPECT_FALSE(folder.write(name, "x", error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_FALSE(folder.read(name, error)) << name;
    }
    // This is where "../x" would land if it were joined to the data folder unchecked.
    EXPECT_FALSE(fs::exists(dir_ / "x"));
    EXPECT_FALSE(fs::exists(dir_ / "data")) << "a refused name made folders";
    for (const char* name : {"settings.txt", "ghosts/Level1.ghost", "a/b/c/d", "x-1_y.z"})
        EXPECT_TRUE(DataFolder::validName(name)) << name;
}

TEST_F(DataFolderTest, WritesReplaceTheFileWholeAndReadBack) {
    DataFolder folder(dir_ / "data");
    // Told of every file that was replaced whole, and of nothing else.
    std::vector<std::string> written;
    folder.setAfterWrite([&](std::string_view name) { written.emplace_back(name); });
    std::string error;
    EXPECT_FALSE(folder.read("ghosts/Level1.ghost", error));
    EXPECT_TRUE(error.empty()) << "a missing file is not an error: " << error;
    ASSERT_TRUE(folder.write("ghosts/Level1.ghost", std::string("first\0run", 9), error)) << error;
    ASSERT_TRUE(folder.write("ghosts/Level1.ghost", "second", error)) << error;
    const auto text = folder.read("ghosts/Level1.ghost", error);
    ASSERT_TRUE(text) << error;
    EXPECT_EQ(*text, "second");
    EXPECT_FALSE(fs::exists(dir_ / "data/ghosts/Level1.ghost.new"));
    // A folder where the file should be: a read error, not a crash or an empty file.
    fs::create_directories(dir_ / "data/ghosts/Level2.ghost");
    EXPECT_FALSE(folder.read("ghosts/Level2.ghost", error));
    EXPECT_NE(error.find("a folder, not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(folder.write("ghosts/Level2.ghost", "x", error));
    // A FIFO there is refused at once (opening it to read would wait for a writer).
    ASSERT_EQ(::mkfifo((dir_ / "data/ghosts/Level3.ghost").c_str(), 0600), 0);
    EXPECT_FALSE(folder.read("ghosts/Level3.ghost", error));
    EXPECT_NE(error.find("Level3.ghost: a FIFO, not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(folder.write("../x", "x", error));
    EXPECT_EQ(written, (std::vector<std::string>{"ghosts/Level1.ghost", "ghosts/Level1.ghost"}));
}

// Links planted in the folder lead the game nowhere: a write lands in the folder or fails, a
// read refuses, and what a link points to is neither read nor changed.
TEST_F(DataFolderTest, LinksInsideTheFolderAreNeverFollowed) {
    struct Case {
        const char* planted;
        const char* link;  // where the link stands in the folder
        bool toFolder;     // it points to the outside folder, not to the file there
        const char* name;  // the file then read and written
        bool writes;       // the write succeeds, inside the folder
    };
    const Case cases[] = {
        {"a link where the ghost's temporary file goes", "ghosts/Level1.ghost.new", false,
         "ghosts/Level1.ghost", true},
        {"a link where the switch's temporary file goes", "settings.txt.new", false, "settings.txt",
         true},
        {"a linked ghost", "ghosts/Level1.ghost", false, "ghosts/Level1.ghost", true},
        {"a linked ghosts folder", "ghosts", true, "ghosts/victim", false},
    };
    for (const Case& c : cases) {
        const fs::path root = dir_ / "case";
        fs::remove_all(root);
        const fs::path data = root / "data", outside = root / "outside";
        fs::create_directories(data / "ghosts");
        fs::create_directories(outside);
        const fs::path victim = outside / "victim";
        std::ofstream(victim) << "precious";
        if (c.toFolder) {
            fs::remove(data / c.link);
            fs::create_directory_symlink(outside, data / c.link);
        } else {
            fs::create_symlink(victim, data / c.link);
        }

        DataFolder folder(data);
        std::string error;
        const auto read = folder.read(c.name, error);
        EXPECT_TRUE(!read || read->find("precious") == std::string::npos)
            << c.planted << ": read through the link";
        std::string written;
        const bool wrote = folder.write(c.name, "new bytes", error);
        EXPECT_EQ(wrote, c.writes) << c.planted << ": " << error;
        EXPECT_EQ(slurp(victim), "precious") << c.planted << ": wrote through the link";
        EXPECT_EQ(entries(outside), std::vector<std::string>{"victim"}) << c.planted;
        if (c.writes) {
            EXPECT_FALSE(fs::is_symlink(data / c.name)) << c.planted;
            EXPECT_EQ(slurp(data / c.name), "new bytes") << c.planted;
            EXPECT_FALSE(fs::exists(fs::symlink_status(data / (std::string(c.name) + ".new"))));
        } else {
            EXPECT_THAT(error, HasSubstr("symbolic link")) << c.planted;
        }
    }
}

TEST_F(DataFolderTest, AWriteThatFailsLeavesTheOldFileAndNoTemporaryOne) {
    DataFolder folder(dir_ / "data");
    std::string error;
    ASSERT_TRUE(folder.write("ghosts/Level1.ghost", "the old best", error)) << error;
    // A limit on file size makes the write fail part way, as a full disk would.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool wrote = folder.write("ghosts/Level1.ghost", std::string(100000, 'x'), error);
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(wrote);
    EXPECT_THAT(error, HasSubstr("Level1.ghost.new"));
    EXPECT_EQ(entries(dir_ / "data"), (std::vector<std::string>{"ghosts", "ghosts/Level1.ghost"}));
    EXPECT_EQ(slurp(dir_ / "data/ghosts/Level1.ghost"), "the old best");
}

TEST_F(DataFolderTest, AFileKeptAsideIsMovedWholeAndNeverReplaced) {
    DataFolder folder(dir_ / "data");
    std::string error, first, second;
    ASSERT_TRUE(folder.write("ghosts/Level1.ghost", "damaged one", error)) << error;
    ASSERT_TRUE(folder.keepAside("ghosts/Level1.ghost", first, error)) << error;
    EXPECT_FALSE(fs::exists(dir_ / "data/ghosts/Level1.ghost"));
    EXPECT_THAT(first, HasSubstr((dir_ / "data/ghosts/Level1.ghost.bad-").string()));
    EXPECT_EQ(slurp(first), "damaged one");
    // A second one within the same second gets a name of its own.
    ASSERT_TRUE(folder.write("ghosts/Level1.ghost", "damaged two", error)) << error;
    ASSERT_TRUE(folder.keepAside("ghosts/Level1.ghost", second, error)) << error;
    EXPECT_NE(first, second);
    EXPECT_EQ(slurp(first), "damaged one");
    EXPECT_EQ(slurp(second), "damaged two");
    EXPECT_FALSE(folder.keepAside("ghosts/Level1.ghost", second, error)) << "nothing is there";

    // A run that must not write moves nothing and writes nothing.
    ASSERT_TRUE(folder.write("settings.txt", "ghost off\n", error)) << error;
    DataFolder readOnly(dir_ / "data", true);
    EXPECT_FALSE(readOnly.write("settings.txt", "ghost on\n", error));
    EXPECT_FALSE(readOnly.keepAside("settings.txt", first, error));
    EXPECT_FALSE(readOnly.write("ghosts/Level2.ghost", "x", error));
    ASSERT_TRUE(readOnly.read("settings.txt", error));
    EXPECT_EQ(*readOnly.read("settings.txt", error), "ghost off\n");
    EXPECT_FALSE(fs::exists(dir_ / "data/ghosts/Level2.ghost"));
}

}  // namespace
}  // namespace ts
