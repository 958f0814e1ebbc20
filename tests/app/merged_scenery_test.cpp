// Level1's scenery drawn as merged lists of boxes (the marker posts and their reflectors, the
// road's streaks, joints and dashes, the roadside props) looks as the same boxes drawn one object
// each: the run is photographed offscreen at speed on the shipped level, on a copy where every
// merged list is written out again as one box object per box, and on a copy without them, which
// shows the pictures hold the scenery at all. The pictures are kept in the build's
// tests/app/pictures for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "render/image.h"
#include "run_process.h"

namespace ts::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kBinary = TS_BINARY_DIR "/src/app/trapspeed";
constexpr const char* kPictures = TS_BINARY_DIR "/tests/app/pictures";

enum class Boxes { Merged, OneObjectEach, Left };

// Every object of `objects` (and below) drawn by a merged list of boxes: with `OneObjectEach` the
// list becomes a child per box, a "box" of its size at its centre in the same colour and shadow;
// with `Left` the list is dropped.
void rewrite(Json& objects, Boxes how) {
    for (Json& o : objects) {
        if (o.contains("children")) rewrite(o["children"], how);
        if (!o.contains("components")) continue;
        Json& comps = o["components"];
        for (std::size_t i = 0; i < comps.size(); ++i) {
            const Json c = comps[i];
            if (c.value("type", "") != "MeshRenderer" || c.value("mesh", "") != "boxes") continue;
            comps.erase(i);
            if (how == Boxes::OneObjectEach) {
                int k = 0;
                for (const Json& b : c["boxes"]) {
                    Json r = {{"type", "MeshRenderer"},
                              {"mesh", "box"},
                              {"size", {b[3], b[4], b[5]}},
                              {"color", c["color"]}};
                    if (c.contains("castShadow")) r["castShadow"] = c["castShadow"];
                    o["children"].push_back({{"name", "Box " + std::to_string(k++)},
                                             {"position", {b[0], b[1], b[2]}},
                                             {"components", {r}}});
                }
            }
            break;
        }
    }
}

// How many pixels differ between two pictures of one size by more than 8 of 255 in a channel.
int differing(const render::Image& a, const render::Image& b) {
    int n = 0;
    for (std::size_t p = 0; p + 3 < a.rgba.size(); p += 4)
        for (int k = 0; k < 3; ++k)
            if (std::abs(a.rgba[p + k] - b.rgba[p + k]) > 8) {
                ++n;
                break;
            }
    return n;
}

class MergedScenery : public ::testing::Test {
  protected:
    MergedScenery() { fs::create_directories(kPictures); }

    // The shipped assets with Level1's merged lists as `how` says.
    fs::path assets(const std::string& name, Boxes how) {
        if (how == Boxes::Merged) return TS_SOURCE_DIR "/assets";
        const fs::path to = dir_ / name;
        fs::copy(TS_SOURCE_DIR "/assets", to, fs::copy_options::recursive);
        Json level = Json::parse(std::ifstream(to / "Scenes/Level1.json"));
        rewrite(level["objects"], how);
        std::ofstream(to / "Scenes/Level1.json", std::ios::trunc) << level.dump(1);
        return to;
    }

    // Level1 held flat out, photographed offscreen at the start and twice on the way; the
    // pictures come back in that order, named after `name`. None when no GL context can be had.
    std::vector<render::Image> run(const std::string& name, Boxes how) {
        const std::vector<std::string> shots = {name + "-start.png", name + "-4s.png",
                                                name + "-11s.png"};
        std::ofstream(dir_ / "script.txt")
            << "frames 3\nscreenshot " << (dir_ / shots[0]).string()
            << "\nclick PlayBut\nframes 1\npointer down\nwait 4\nscreenshot "
            << (dir_ / shots[1]).string() << "\nwait 7\nscreenshot " << (dir_ / shots[2]).string()
            << "\n";
        const auto r = runProcess({kBinary, "--data-dir", (dir_ / (name + "-data")).string(),
                                   "--assets", assets(name, how).string(), "--seed", "5", "play",
                                   "--quiet", "--headless", "--width", "960", "--height", "540",
                                   "--scene", "Level1", "--script", (dir_ / "script.txt").string()},
                                  kDrawsWithGl);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<render::Image> pictures;
        if (r.err.find("NOT written") != std::string::npos) return pictures;
        for (const std::string& shot : shots) {
            fs::copy_file(dir_ / shot, fs::path(kPictures) / shot,
                          fs::copy_options::overwrite_existing);
            pictures.push_back(render::readPng((dir_ / shot).string()));
        }
        return pictures;
    }

    TempFolder folder_{"ts_merged_"};
    const fs::path& dir_ = folder_.path();
};

TEST_F(MergedScenery, Level1AtSpeedLooksAsWithOneObjectABox) {
    const auto merged = run("merged", Boxes::Merged);
    if (merged.empty()) GTEST_SKIP() << "no OpenGL context here for offscreen pictures";
    const auto each = run("one-each", Boxes::OneObjectEach);
    const auto none = run("no-lists", Boxes::Left);
    ASSERT_EQ(each.size(), merged.size());
    ASSERT_EQ(none.size(), merged.size());
    for (std::size_t i = 0; i < merged.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(merged[i].width, 960);
        ASSERT_EQ(each[i].width, 960);
        const int pixels = merged[i].width * merged[i].height;
        // The same boxes in the same places: at most a few pixels on far edges, where the merged
        // mesh's vertices round apart from a box placed by its own object.
        EXPECT_LE(differing(merged[i], each[i]), pixels / 5000);
        // Without the lists the picture is plainly another: the posts, streaks, dashes and props
        // near the road are in it.
        EXPECT_GT(differing(each[i], none[i]), pixels / 100);
    }
}

}  // namespace
}  // namespace ts::testing
