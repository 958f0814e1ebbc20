#pragma once
// The window front-end (SDL2, OpenGL, Dear ImGui and the fifty-odd libraries SDL2 pulls in) is
// built as a module beside the trapspeed binary and loaded only when a window is wanted, so
// headless runs and the tools start without loading any of it.
#include <memory>
#include <string>

#include "render/front_end.h"
#include "render/window.h"

namespace ts::app {

// What the module hands out: the front-end's two entry points.
struct WindowEntry {
    int (*runWindowed)(EngineContext& engine, const render::FrontEndOptions& options);
    render::DisplayStatus (*probeDisplay)();
};

// The C symbol the module exports.
inline constexpr const char* kWindowEntrySymbol = "trapspeed_window_entry";
// Its file name, looked up beside the running executable.
inline constexpr const char* kWindowModuleFile = "trapspeed-window.so";

// The loaded module; unloaded when the last copy goes.
class WindowModule {
  public:
    // Loads the module from the running executable's folder. Empty (and `error` set to the
    // loader's message) when it cannot be loaded.
    static WindowModule load(std::string& error);

    explicit operator bool() const { return entry_ != nullptr; }
    const WindowEntry& entry() const { return *entry_; }

  private:
    std::shared_ptr<void> handle_;
    const WindowEntry* entry_ = nullptr;
};

}  // namespace ts::app
