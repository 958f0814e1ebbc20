/*
 * Turns SDL events into named key states and one pointer state on the engine's Input. Key events
 * go straight through and are also recorded in held_, so that losing focus can release them.
 * Mouse, touch, space and pad each keep their own state, and updatePointer merges them.
 */
#include "render/input_feed.h"

#include <algorithm>
#include <cctype>

#include <SDL2/SDL.h>

#include "core/utf8.h"
#include "platform/input.h"

namespace ts::render {

std::string keyName(int sdlKeycode) {
    std::string name = SDL_GetKeyName(static_cast<SDL_Keycode>(sdlKeycode));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

int keyFromName(std::string_view name) {
    for (std::size_t i = 0; i < name.size();) {
        char32_t code = 0;
        const std::size_t len = utf8Sequence(name, i, code);
        // A zero length marks bytes that do not decode; stopping here also keeps the loop from
        // standing still.
        if (len == 0 || isControlOrBidi(code)) return SDLK_UNKNOWN;
        i += len;
    }
    const SDL_Keycode code = SDL_GetKeyFromName(std::string(name).c_str());
    // The name must survive the round trip: SDL ignores case, so "Left" finds a key, but keyName
    // gives "left" and the name is refused.
    return code != SDLK_UNKNOWN && keyName(code) == name ? code : SDLK_UNKNOWN;
}

bool InputFeed::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is consumed without being sent again.
            if (e.key.repeat) return true;
            const bool down = e.type == SDL_KEYDOWN;
            const std::string name = keyName(e.key.keysym.sym);
            if (name.empty()) return false;
            input_.setKey(name, down);
            auto* end = held_ + heldCount_;
            auto* it = std::find(held_, end, name);
            if (down && it == end && heldCount_ < 16) held_[heldCount_++] = name;
            // The last entry fills the gap, as the order of held keys does not matter.
            if (!down && it != end) {
                *it = held_[--heldCount_];
            }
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
            // A finger lifted after releaseAll zeroed the count must not make it negative, or the
            // next touch would not register.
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
    updatePointer();
}

// Sends changes only: pressing space while the mouse button is down sends nothing.
void InputFeed::updatePointer() {
    const bool now = pointerHeld();
    if (now != lastPointer_) input_.setPointer(now);
    lastPointer_ = now;
}

}  // namespace ts::render
