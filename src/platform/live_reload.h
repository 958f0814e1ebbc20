#pragma once
// Live reload of the assets while the game runs, for the people who make its content.
//
// While the assets folder is watched, every scene load first reads again the files changed
// since the last one (a car, a level's scene, a template, a configuration or settings file), so
// the scene and everything it builds use the new versions; F5 loads the current scene again.
// A file that no longer loads keeps its last good version, and so does a shared record whose
// new build reports an error. The first asset error since the scene load began is one line for
// the window to show (naming the file, the line where known and the reason); the log has them
// all.
//
//   auto& reload = engine.addSystem<LiveReload>(engine);
//   reload.setWatching(true);          // `trapspeed play --watch`, or the window's switch
//   reload.errorLine();                // "Cars/Car1.json:7:5: malformed JSON: …"
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/file_watch.h"

namespace ts {

class LiveReload : public EngineSystem {
  public:
    explicit LiveReload(EngineContext& engine);
    ~LiveReload() override;
    LiveReload(const LiveReload&) = delete;
    LiveReload& operator=(const LiveReload&) = delete;

    bool watching() const { return watch_ != nullptr; }
    // On: a watch of the assets folder; the next scene load reads every file the cache holds
    // again (edits made while off count too), the later ones what changed. Off: the watch and
    // what it noted go, and F5 does nothing.
    void setWatching(bool on);
    // Which watch runs ("inotify", "scan"); empty while not watching.
    std::string_view watchKind() const { return watch_ ? watch_->kind() : std::string_view(); }

    // F5: asks for the current scene again (it loads at the start of the next frame). False
    // while not watching or before any scene was loaded.
    bool reloadScene();
    // Reads the changed files again now; every scene load does this before it reads the scene.
    void applyChanges();

    // The line the window shows: the first asset error since the last scene load began, with
    // the assets folder left out of the file name, led by "kept the last good version: " when a
    // reload refused the file, and how many more errors the log has. Empty when none.
    const std::string& errorLine() const { return errorLine_; }

    // Called after a reload with the files whose content was read again (the app reads its
    // scene list again when "scenes.json" is among them).
    void onReloaded(std::function<void(std::span<const std::string>)> hook) {
        hooks_.push_back(std::move(hook));
    }

  private:
    void sceneReading() override;
    void frameEnd() override;
    void heard(std::string_view error);
    void composeLine();
    void announce();

    EngineContext& engine_;
    std::unique_ptr<FileWatch> watch_;
    // The files of a reload that met an error, read again at the next one: a file still broken
    // shows its error at every load until it is mended.
    FileChanges retry_;
    bool reloading_ = false;  // inside applyChanges: an error there means a version was kept
    bool announce_ = false;   // the log's "watching" line is due (after a run set its log up)
    std::string firstError_;
    bool firstKept_ = false;
    int moreErrors_ = 0;
    std::string errorLine_;
    std::vector<std::function<void(std::span<const std::string>)>> hooks_;
};

}  // namespace ts
