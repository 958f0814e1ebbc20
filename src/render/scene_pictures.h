#pragma once
// The pictures the interface's ScenePicture widgets show: each scene's start view, as its player
// camera sees it before Play (a level card's picture of its level).
//
// A picture is made the first time a widget asks for it: the scene is loaded into an engine of
// its own and run to its start view (the app's `SceneStager`: the front-end cannot build a game
// engine), its frame gathered there, then drawn here with the window's renderer into an
// offscreen target and read back. It is kept in the data folder as "pictures/<scene>.png" with
// "pictures/<scene>.stamp" beside it, through the data folder's own file layer (no links
// followed, files replaced whole, nothing written while another process holds the folder); the
// stamp is a digest of the files the picture shows (the scene, the level interface, the car
// that stands at the start) and of the way it is drawn, so an edited level gets a new picture
// and an unchanged one is only read back. A run without a data folder keeps its pictures in
// memory.
//
// Off the frame (the windowed game): the staging, its first frames and the building of its
// meshes run on a thread of their own, one scene at a time; only the drawing (a few
// milliseconds) and the file's writing happen on the game's thread. Until then the widget shows
// its tint, dark, with "PICTURE ON ITS WAY". At once (scripted runs, whose screenshots must not
// depend on timing): everything within the frame that first asks.
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/render_frame.h"

namespace ts {
class EngineContext;
}

namespace ts::render {

class Renderer;
struct Image;

// A scene loaded into an engine of its own and run to its start view. Destroying it frees that
// engine.
class StagedScene {
  public:
    virtual ~StagedScene() = default;
    virtual EngineContext& engine() = 0;
};
// Loads `scene` and runs it to its start view; nullptr with `error` saying why not. Called on
// the picture thread off the frame, so it must reach nothing of the game's own engine.
using SceneStager =
    std::function<std::unique_ptr<StagedScene>(const std::string& scene, std::string& error)>;

class ScenePictures {
  public:
    static constexpr int kWidth = 640, kHeight = 320;  // pixels, the cards' 2:1

    ScenePictures(SceneStager stager, bool offTheFrame);
    ~ScenePictures();
    ScenePictures(const ScenePictures&) = delete;
    ScenePictures& operator=(const ScenePictures&) = delete;

    // The picture of `scene` as a GL texture for the UI; 0 while it is being made or when it
    // cannot be. Asking for it starts its making at the next update().
    unsigned texture(const std::string& scene);
    // Makes what is due for the shown ScenePicture widgets and those asked for: reads kept
    // pictures, starts staging the next scene, draws a staged one and keeps it. Call with the
    // game's engine (its widgets, assets and data folder) before a frame is drawn; it leaves the
    // window's framebuffer bound.
    void update(EngineContext& game, Renderer& renderer);

    // How many pictures were drawn (not read back from the data folder) in this run.
    int drawn() const { return drawn_; }

  private:
    struct Staged {
        std::unique_ptr<StagedScene> scene;
        std::unique_ptr<RenderFrame> frame;
        std::string error;
    };
    enum class State { Asked, Staging, Ready, Failed };
    struct Entry {
        State state = State::Asked;
        unsigned texture = 0;
        std::string stamp;
    };

    Staged stage(const std::string& scene) const;
    void finish(EngineContext& game, Renderer& renderer, const std::string& scene, Staged staged);
    void upload(Entry& entry, const Image& image);

    SceneStager stager_;
    bool offTheFrame_ = false;
    std::map<std::string, Entry> entries_;
    std::string staging_;  // the scene whose staging runs, empty when none
    std::future<Staged> pending_;
    std::vector<std::future<void>> freeing_;  // staged engines going away off the frame
    int drawn_ = 0;
};

// A digest of the files that go into the picture of `scene` (read from the game's assets) and
// of how pictures are drawn.
std::string pictureStamp(EngineContext& game, const std::string& scene);

}  // namespace ts::render
