// The game's engine and progress store are taken down in an order that keeps what the
// last behaviours write.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/game_setup.h"
#include "platform/store/key_value_store.h"
#include "platform/store/sqlite_store.h"

namespace ts::app {
namespace {

// Writes to the store from its own destruction, so the value survives only if the store is still
// open when the engine destroys its objects.
struct SavesOnDestroy : Component {
    void onDestroy() override { engine().store().setInt("Cash", 77); }
};

TEST(GameContext, WritesMadeWhileObjectsAreDestroyedReachTheDisk) {
    std::string dir = (std::filesystem::temp_directory_path() / "ts_game_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so dir names the real folder only after this call; the
    // options must copy it afterwards.
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    AppOptions options;
    options.dataDir = dir;
    options.assetsDir = TS_SOURCE_DIR "/assets";
    options.seed = 1;
    {
        // The inner block ends the context's life before the database is opened again below.
        GameContext game = makeGame(options);
        game.engine->log().setEchoToStderr(false);
        SceneObject& keeper = game.engine->createObject("Keeper");
        game.engine->keepAcrossLoads(keeper);
        keeper.addComponent<SavesOnDestroy>();
        // A differing earlier value tells the failures apart: reading back 5 means the write from
        // onDestroy was lost, 0 that no Cash was stored.
        game.engine->store().setInt("Cash", 5);
    }
    SqliteProgressStore reopened(std::filesystem::path(dir) / "progress.db");
    EXPECT_EQ(reopened.getInt("Cash", 0), 77);
    std::filesystem::remove_all(dir);
}

TEST(GameContext, AGameWithoutAWindowNeverStartsABrowser) {
    std::string dir = (std::filesystem::temp_directory_path() / "ts_game_XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::filesystem::path marker = std::filesystem::path(dir) / "opened";
    const std::filesystem::path opener = std::filesystem::path(dir) / "opener.sh";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is made executable. Running it would leave the marker file behind.
    std::ofstream(opener) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    AppOptions options;
    options.dataDir = dir;
    options.assetsDir = TS_SOURCE_DIR "/assets";
    options.seed = 1;
    {
        GameContext game = makeGame(options);  // what headless runs and tools use
        game.engine->log().setEchoToStderr(false);
        game.engine->web().settings().program = opener.string();
        game.engine->openWebAddress("https://example.org/page");
        // The request is still logged once, which shows that the call was handled although no
        // process was started.
        EXPECT_EQ(game.engine->web().running(), 0u);
        EXPECT_EQ(game.engine->log().countContaining("open web address: https://example.org/page"),
                  1u);
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ts::app
