/*
 * Translates SDL events into named key states and one merged pointer state on the input object.
 * Key names are remembered while down so that releaseAll can lift them; the pointer sources are
 * tracked separately, and updatePointer combines them after a change.
 */
#include "render/input_feed.h"

#include <algorithm>
#include <cctype>

#include <SDL2/SDL.h>

#include "platform/input.h"

namespace ts::render {

std::string keyName(int sdlKeycode) {
    std::string name = SDL_GetKeyName(static_cast<SDL_Keycode>(sdlKeycode));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

bool InputFeed::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is reported as used but not forwarded, since the key is already down.
            if (e.key.repeat) return true;
            const bool down = e.type == SDL_KEYDOWN;
            const std::string name = keyName(e.key.keysym.sym);
            if (name.empty()) return false;
            input_.setKey(name, down);
            auto* end = held_ + heldCount_;
            auto* it = std::find(held_, end, name);
            if (down && it == end && heldCount_ < 16) held_[heldCount_++] = name;
            // The last entry fills the gap, so order is not kept: lifting the first of a, b, c
            // leaves c, b.
            if (!down && it != end) {
                *it = held_[--heldCount_];
            }
            // Space acts twice: as an ordinary key above and as a pointer source here.
            if (e.key.keysym.sym == SDLK_SPACE) {
                space_ = down;
                updatePointer();
            }
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;  // counted as a finger
            mouse_ = e.type == SDL_MOUSEBUTTONDOWN;
            updatePointer();
            return true;
        case SDL_FINGERDOWN:
            ++fingers_;
            updatePointer();
            return true;
        case SDL_FINGERUP:
            // A finger lifted after releaseAll has zeroed the count must not drive it to -1, or
            // the next touch would go unnoticed.
            fingers_ = std::max(0, fingers_ - 1);
            updatePointer();
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                releaseAll();
                return true;
            }
            return false;
        default:
            return false;
    }
}

void InputFeed::releaseAll() {
    for (int i = 0; i < heldCount_; ++i) input_.setKey(held_[i], false);
    heldCount_ = 0;
    mouse_ = space_ = pad_ = false;
    fingers_ = 0;
    // Runs after every source is cleared, so at most one pointer release is sent.
    updatePointer();
}

void InputFeed::updatePointer() {
    const bool now = pointerHeld();
    // Only transitions are sent: releasing the mouse while space is still down changes nothing.
    if (now != lastPointer_) input_.setPointer(now);
    lastPointer_ = now;
}

}  // namespace ts::render
