// The data folder's small files: names confined to the folder, whole-file replacement.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/data_folder.h"

namespace ts {
namespace {

namespace fs = std::filesystem;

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
    for (const char* name : {"", "/etc/passwd", "../x", "ghosts/../../x", "a//b", "a/", ".hidden",
                             "ghosts/.x", "a\\b", "a b", "a/b/c/d/e", "naïve", "x\n"}) {
        EXPECT_FALSE(DataFolder::validName(name)) << name;
        DataFolder folder(dir_ / "data");
        std::string error;
        EXPECT_FALSE(folder.write(name, "x", error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_FALSE(folder.read(name, error)) << name;
    }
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
    EXPECT_NE(error.find("not a file"), std::string::npos) << error;
    EXPECT_FALSE(folder.write("ghosts/Level2.ghost", "x", error));
    EXPECT_FALSE(folder.write("../x", "x", error));
    EXPECT_EQ(written, (std::vector<std::string>{"ghosts/Level1.ghost", "ghosts/Level1.ghost"}));
}

}  // namespace
}  // namespace ts
