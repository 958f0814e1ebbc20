#pragma once
// The page of the web build being hidden or closed. The browser gives the game no frame after
// that, so what must be saved is saved inside the browser's own event: SDL reports it
// synchronously to an event watch (the window hidden, the app terminating on unload).
#include <functional>

union SDL_Event;

namespace ts::render {

class PageLeaveWatch {
  public:
    explicit PageLeaveWatch(std::function<void()> onLeave);
    ~PageLeaveWatch();
    PageLeaveWatch(const PageLeaveWatch&) = delete;
    PageLeaveWatch& operator=(const PageLeaveWatch&) = delete;

  private:
    static int onEvent(void* self, SDL_Event* event);
    std::function<void()> onLeave_;
};

}  // namespace ts::render
