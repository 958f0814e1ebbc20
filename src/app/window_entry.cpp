// The window module's one export: the front-end's entry points for the trapspeed binary, which
// loads this module only for windowed play (app/window_module.h).
#include "app/window_module.h"

extern "C" __attribute__((visibility("default"))) const ts::app::WindowEntry*
trapspeed_window_entry() {
    static constexpr ts::app::WindowEntry kEntry{&ts::render::runWindowed,
                                                 &ts::render::probeDisplay};
    return &kEntry;
}
