/*
 * Checks where the progress database is placed and how its folders are created. The path tests
 * swap XDG_DATA_HOME and HOME through a scope guard, then compare the store's own path function
 * with the one the app uses, so that both agree. The folder test lets a real store create its path
 * and inspects the permission bits. Environment variables belong to the whole process, so each
 * guard must be in place before a path is computed.
 */
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_options.h"
#include "platform/store/data_location.h"
#include "platform/store/sqlite_store.h"
#include "store_test_support.h"

namespace ts {
namespace {

using testing_support::ErrorLog;
using testing_support::TempDir;

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, because setenv or unsetenv may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the guard; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

struct LocationCase {
    const char* option;
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    const char* expected;
};

TEST(DefaultProgressPath, OptionThenXdgThenHome) {
    // An empty or relative XDG value counts as unset and falls through to HOME, whereas a relative
    // option is taken as given.
    const std::vector<LocationCase> cases = {
        {"/srv/ts", "/xdg", "/home/p", "/srv/ts/progress.db"},
        {"rel/dir", "/xdg", "/home/p", "rel/dir/progress.db"},
        {"", "/xdg", "/home/p", "/xdg/trapspeed/progress.db"},
        {"", "", "/home/p", "/home/p/.local/share/trapspeed/progress.db"},
        {"", nullptr, "/home/p", "/home/p/.local/share/trapspeed/progress.db"},
        {"", "relative", "/home/p", "/home/p/.local/share/trapspeed/progress.db"},
        {"", nullptr, nullptr, "trapspeed-data/progress.db"},
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(defaultProgressPath(c.option).string(), c.expected)
            << "option '" << c.option << "' xdg " << (c.xdg ? c.xdg : "(unset)");
        app::AppOptions options;
        options.dataDir = c.option;
        EXPECT_EQ((app::resolveDataDir(options) / "progress.db").string(), c.expected);
    }
}

TEST(DefaultProgressPath, StoreCreatesMissingFoldersPrivate) {
    TempDir dir;
    const auto dataDir = dir.path() / "xdg" / "trapspeed";
    {
        ScopedEnv xdg("XDG_DATA_HOME", (dir.path() / "xdg").c_str());
        ErrorLog log;
        SqliteProgressStore store(defaultProgressPath(""), log.sink());
        store.setInt("Cash", 1);
        store.flush();
        EXPECT_EQ(log.count(), 0u);
    }
    // Both levels were missing, so the parent must be private too, not just the last folder.
    for (const auto& folder : {dir.path() / "xdg", dataDir}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        // The mask drops the file type bits, leaving the permissions to compare.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_TRUE(std::filesystem::exists(dataDir / "progress.db"));
    // An existing folder keeps its mode.
    std::filesystem::permissions(dataDir, std::filesystem::perms(0755));
    std::string error;
    EXPECT_TRUE(createPrivateDirectories(dataDir, error)) << error;
    struct stat st {};
    ::stat(dataDir.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

}  // namespace
}  // namespace ts
