/*
 * Runs a callback from an SDL event watch while the object lives; it may run more than once, for
 * hiding and for terminating.
 */
#include "render/page_watch.h"

#include <SDL2/SDL.h>

namespace ts::render {

PageLeaveWatch::PageLeaveWatch(std::function<void()> onLeave) : onLeave_(std::move(onLeave)) {
    SDL_AddEventWatch(&PageLeaveWatch::onEvent, this);
}

PageLeaveWatch::~PageLeaveWatch() {
    // Needs the same function and pointer as the registration.
    SDL_DelEventWatch(&PageLeaveWatch::onEvent, this);
}

int PageLeaveWatch::onEvent(void* self, SDL_Event* e) {
    const bool hidden = e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_HIDDEN;
    if (hidden || e->type == SDL_APP_TERMINATING) static_cast<PageLeaveWatch*>(self)->onLeave_();
    return 1;
}

}  // namespace ts::render
