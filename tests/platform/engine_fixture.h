#pragma once
// A small engine over a temporary assets folder, and a behaviour that writes every
// call it gets into a shared trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/widgets.h"

namespace ts::testing {

using Trace = std::vector<std::string>;

// Where every Recorder of an engine writes, found through the engine so that recorders
// built from scene files trace their creation steps too.
struct TraceSink : EngineSystem {
    Trace trace;
};

class Recorder : public Component {
  public:
    Recorder() = default;
    explicit Recorder(std::string name) : id(std::move(name)) {}
    std::string id = "r";
    bool recordFrames = true;

    void onCreate() override { add("create"); }
    void onEnable() override { add("enable"); }
    void onDisable() override { add("disable"); }
    void onFirstFrame() override { add("first"); }
    void onFrame() override {
        if (recordFrames) add("frame");
    }
    void onPhysicsStep() override {
        if (recordFrames) add("physics");
    }
    void onDestroy() override { add("destroy"); }

    void Poke() { add("poke"); }
    static void describe(TypeBuilder<Recorder>& t) {
        t.field("id", &Recorder::id).op("Poke", &Recorder::Poke);
    }

    void add(const std::string& what) {
        if (auto* sink = engine().system<TraceSink>()) sink->trace.push_back(id + ":" + what);
    }
};

class EngineTest : public ::testing::Test {
  protected:
    EngineTest() {
        std::string dir = (std::filesystem::temp_directory_path() / "ts_engine_XXXXXX").string();
        assets_ = ::mkdtemp(dir.data());
        std::filesystem::create_directories(assets_ / "Scenes");
        EngineContext::Config config;
        config.assetsRoot = assets_;
        engine_ = std::make_unique<EngineContext>(config);
        engine_->log().setEchoToStderr(false);
        registerWidgetTypes(engine_->types());
        engine_->types().add<Recorder>("Recorder");
        sink_ = &engine_->addSystem<TraceSink>();
    }
    ~EngineTest() override {
        engine_.reset();
        std::filesystem::remove_all(assets_);
    }

    void writeAsset(const std::string& rel, const std::string& text) {
        const auto p = assets_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }

    Recorder& addRecorder(SceneObject& o, const std::string& id) {
        return o.addComponent<Recorder>(id);
    }
    Trace& trace() { return sink_->trace; }
    // The trace entries that start with `prefix` ("a:"), in order.
    Trace traceOf(const std::string& prefix) {
        Trace out;
        for (auto& t : sink_->trace)
            if (t.rfind(prefix, 0) == 0) out.push_back(t.substr(prefix.size()));
        return out;
    }

    void frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i) engine_->frame(dt);
    }

    std::filesystem::path assets_;
    std::unique_ptr<EngineContext> engine_;
    TraceSink* sink_ = nullptr;
};

}  // namespace ts::testing
