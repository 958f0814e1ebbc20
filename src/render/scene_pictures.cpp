// The scene pictures: the stamp of a picture's inputs, the kept files, the staging off the frame
// and the drawing into an offscreen target.
#include "render/scene_pictures.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/data_folder.h"
#include "platform/engine.h"
#include "platform/widgets.h"
#include "render/frame_target.h"
#include "render/gl.h"
#include "render/image.h"
#include "render/renderer.h"
#include "render/scene_view.h"

namespace ts::render {

namespace {

// Raised whenever pictures are drawn another way (the renderer's look, the size, the view), so
// the kept ones are made again.
constexpr int kPictureVersion = 1;

std::string pngName(const std::string& scene) {
    return "pictures/" + scene + ".png";
}
std::string stampName(const std::string& scene) {
    return "pictures/" + scene + ".stamp";
}

std::uint64_t fnv(std::string_view bytes, std::uint64_t h) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

}  // namespace

std::string pictureStamp(EngineContext& game, const std::string& scene) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    const std::string how = "picture " + std::to_string(kPictureVersion) + " " +
                            std::to_string(ScenePictures::kWidth) + "x" +
                            std::to_string(ScenePictures::kHeight);
    h = fnv(how, h);
    // The scene, the interface every level includes (the player camera), and the car that
    // stands at the start of a fresh game.
    for (const std::string& path :
         std::array<std::string, 3>{"Scenes/" + scene, "Scenes/LevelInterface", "Cars/Car1"}) {
        h = fnv(path, h);
        const auto file = game.resources().resolve(path, ".json");
        if (!file) continue;
        std::ifstream in(*file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        h = fnv(bytes, h);
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

ScenePictures::ScenePictures(SceneStager stager, bool offTheFrame)
    : stager_(std::move(stager)), offTheFrame_(offTheFrame) {}

ScenePictures::~ScenePictures() {
    if (pending_.valid()) pending_.wait();
    for (auto& f : freeing_) f.wait();
    for (auto& [scene, e] : entries_)
        if (e.texture) glDeleteTextures(1, &e.texture);
}

unsigned ScenePictures::texture(const std::string& scene) {
    if (scene.empty() || !stager_) return 0;
    return entries_.try_emplace(scene).first->second.texture;
}

ScenePictures::Staged ScenePictures::stage(const std::string& scene) const {
    Staged s;
    s.scene = stager_(scene, s.error);
    if (!s.scene) return s;
    s.frame = std::make_unique<RenderFrame>();
    collectFrame(s.scene->engine(), *s.frame);
    // Built here, off the frame: a level's meshes are built the first time they are read.
    for (const DrawItem& item : s.frame->items)
        if (item.mesh) static_cast<void>(item.mesh->version());
    return s;
}

void ScenePictures::upload(Entry& entry, const Image& image) {
    if (!entry.texture) glGenTextures(1, &entry.texture);
    glBindTexture(GL_TEXTURE_2D, entry.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    entry.state = State::Ready;
}

void ScenePictures::finish(EngineContext& game, Renderer& renderer, const std::string& scene,
                           Staged staged) {
    Entry& entry = entries_[scene];
    DataFolder* folder = dataFolder(game);
    if (!staged.scene) {
        entry.state = State::Failed;
        game.log().warning("the picture of " + scene + " could not be made: " + staged.error);
        return;
    }
    FrameTarget target;
    if (!target.bind(kWidth, kHeight)) {
        entry.state = State::Failed;
        game.log().warning("the picture of " + scene + " could not be drawn: " + target.error());
    } else {
        renderer.render(*staged.frame, kWidth, kHeight);
        const Image image = target.read();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        upload(entry, image);
        ++drawn_;
        if (folder && !folder->readOnly() && DataFolder::validName(pngName(scene))) {
            std::string error;
            // The picture first: a stamp without its picture is never taken for one.
            if (!folder->write(pngName(scene), encodePng(image), error) ||
                !folder->write(stampName(scene), entry.stamp, error))
                if (folder->firstTime("pictures: write"))
                    game.log().warning("the level pictures are not kept in the data folder (" +
                                       error + "); they are made again next time");
        }
    }
    staged.frame.reset();
    // A whole level's engine takes a while to free: off the frame too, when the game is running.
    if (offTheFrame_)
        freeing_.push_back(
            std::async(std::launch::async, [s = std::move(staged.scene)]() mutable { s.reset(); }));
}

void ScenePictures::update(EngineContext& game, Renderer& renderer) {
    if (!stager_) return;
    std::erase_if(freeing_, [](std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    if (pending_.valid() &&
        pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        const std::string scene = std::move(staging_);
        staging_.clear();
        finish(game, renderer, scene, pending_.get());
    }
    // The pictures the frame about to be drawn shows, so they are ready when the UI asks.
    for (const ScenePicture* picture : game.findComponents<ScenePicture>())
        if (picture->enabled() && !picture->scene.empty()) entries_.try_emplace(picture->scene);
    DataFolder* folder = dataFolder(game);
    for (auto& [scene, entry] : entries_) {
        if (entry.state != State::Asked) continue;
        if (entry.stamp.empty()) {
            entry.stamp = pictureStamp(game, scene);
            // A picture kept under the same stamp is the one this game would draw.
            std::string error;
            if (folder && DataFolder::validName(pngName(scene))) {
                const auto stamp = folder->read(stampName(scene), error);
                const auto png = stamp && *stamp == entry.stamp
                                     ? folder->read(pngName(scene), error)
                                     : std::nullopt;
                if (png)
                    if (const Image image = decodePng(*png);
                        image.width == kWidth && image.height == kHeight) {
                        upload(entry, image);
                        continue;
                    }
            }
        }
        if (!offTheFrame_) {
            entry.state = State::Staging;
            finish(game, renderer, scene, stage(scene));
        } else if (staging_.empty()) {
            entry.state = State::Staging;
            staging_ = scene;
            pending_ = std::async(std::launch::async, [this, name = scene] { return stage(name); });
        }
    }
}

}  // namespace ts::render
