#include "platform/live_reload.h"

#include <algorithm>
#include <utility>

namespace ts {

LiveReload::LiveReload(EngineContext& engine) : engine_(engine) {
    engine_.resources().setErrorListener([this](std::string_view error) { heard(error); });
}

LiveReload::~LiveReload() {
    engine_.resources().setErrorListener(nullptr);
}

void LiveReload::setWatching(bool on) {
    if (on == watching()) return;
    retry_ = {};
    if (!on) {
        watch_.reset();
        engine_.log().info("live reload: off");
        return;
    }
    watch_ = watchFolder(engine_.resources().root());
    // Files edited while the watch was off count too: the next load reads the whole cache again.
    retry_.everything = true;
    announce_ = true;
}

// Said at the next frame or scene load rather than at once: a run switches it on before it has
// told its log how much to say.
void LiveReload::announce() {
    if (!announce_ || !watching()) return;
    announce_ = false;
    engine_.log().info("live reload: watching " + engine_.resources().root().string() + " (" +
                       std::string(watch_->kind()) + "); F5 loads the scene again");
}

bool LiveReload::reloadScene() {
    if (!watching() || engine_.activeSceneName().empty()) return false;
    return engine_.loadScene(engine_.activeSceneName());
}

void LiveReload::frameEnd() {
    if (!watching()) return;
    announce();
    if (engine_.input().keyDown("f5")) reloadScene();
}

void LiveReload::sceneReading() {
    if (!watching()) return;
    announce();
    firstError_.clear();
    firstKept_ = false;
    moreErrors_ = 0;
    errorLine_.clear();
    applyChanges();
}

void LiveReload::applyChanges() {
    if (!watching()) return;
    FileChanges changes = watch_->poll();
    changes.merge(retry_);
    retry_ = {};
    if (changes.empty()) return;
    Resources& resources = engine_.resources();
    const int errorsBefore = resources.errorCount();
    reloading_ = true;
    const Resources::Refreshed done = resources.refresh(changes);
    if (!done.replaced.empty()) {
        engine_.resourcesReloaded(done.replaced);
        for (const auto& hook : hooks_) hook(done.replaced);
    }
    reloading_ = false;
    if (!done.replaced.empty()) {
        std::string names;
        for (std::size_t i = 0; i < done.replaced.size() && i < 6; ++i)
            names += (i ? ", " : "") + done.replaced[i];
        if (done.replaced.size() > 6)
            names += " and " + std::to_string(done.replaced.size() - 6) + " more";
        engine_.log().info("live reload: read again " + names);
    }
    if (resources.errorCount() > errorsBefore) {
        retry_ = std::move(changes);
        engine_.log().warning("live reload: " + errorLine_);
    }
}

void LiveReload::heard(std::string_view error) {
    if (!watching()) return;
    if (!firstError_.empty()) {
        ++moreErrors_;
    } else {
        // The file named from the assets folder: the whole path is in the log.
        std::string text(error);
        const std::string root = engine_.resources().root().string() + "/";
        if (text.starts_with(root)) text.erase(0, root.size());
        std::replace(text.begin(), text.end(), '\n', ' ');
        firstError_ = std::move(text);
        firstKept_ = reloading_;
    }
    composeLine();
}

void LiveReload::composeLine() {
    // What the game did first: the line may be cut at the window's edge, never the file's name.
    errorLine_ = firstKept_ ? "kept the last good version: " + firstError_ : firstError_;
    if (moreErrors_ > 0)
        errorLine_ += " (" + std::to_string(moreErrors_) + " more " +
                      (moreErrors_ == 1 ? "error" : "errors") + " in the log)";
}

}  // namespace ts
