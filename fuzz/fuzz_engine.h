#pragma once
// The engine the fuzz targets share: the game's component types, physics and silent audio over
// a private copy of the shipped assets (so fuzzed files may name real templates and clips), a
// store in memory, no window, no browser. Built once per process; each input writes its file
// into the copy and drops the cached resources.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/game_setup.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/store/key_value_store.h"

namespace ts::fuzz {

class FuzzEngine {
  public:
    static FuzzEngine& get() {
        static FuzzEngine instance;
        return instance;
    }

    EngineContext& engine() { return *engine_; }
    const std::filesystem::path& assets() const { return assets_; }

    // Writes `data` as the asset file `relative` (e.g. "Scenes/Fuzz.json") and forgets every
    // cached resource, so the next load reads it.
    void writeAsset(const std::string& relative, const std::uint8_t* data, std::size_t size) {
        const auto file = assets_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        engine_->resources().setRoot(assets_);
    }

    // Back to a clean state for the next input: no objects, an empty store and log.
    void reset() {
        engine_->destroyAllObjects();
        engine_->log().takeCaptured();
        store_.clear();
    }

  private:
    FuzzEngine() {
        std::string dir = (std::filesystem::temp_directory_path() / "ts_fuzz_XXXXXX").string();
        if (::mkdtemp(dir.data()) == nullptr) std::abort();
        assets_ = std::filesystem::path(dir) / "assets";
        std::filesystem::copy(TS_SOURCE_DIR "/assets", assets_,
                              std::filesystem::copy_options::recursive);
        EngineContext::Config config;
        config.assetsRoot = assets_;
        engine_ = std::make_unique<EngineContext>(std::move(config));
        engine_->log().setEchoToStderr(false);
        engine_->setStore(store_);
        app::registerAllTypes(*engine_);
        engine_->addSystem<PhysicsSystem>(*engine_);
        addAudioSystem(*engine_, false);
        app::loadSceneList(*engine_);
    }
    ~FuzzEngine() {
        engine_->destroyAllObjects();
        engine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(assets_.parent_path(), ec);
    }

    std::filesystem::path assets_;
    MemoryStore store_;
    std::unique_ptr<EngineContext> engine_;
};

}  // namespace ts::fuzz
