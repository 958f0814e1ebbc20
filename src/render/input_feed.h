#pragma once
// Real devices into the engine's input model. Keys go by their lower-case SDL names
// ("left", "space", "left shift", "f3"); the primary pointer is held while any of the
// left mouse button, a touch, the space bar or a gamepad's hold is.
#include <string>
#include <string_view>

union SDL_Event;

namespace ts {
class Input;
}

namespace ts::render {

// Lower-case key name of an SDL key code, as the input model names keys.
std::string keyName(int sdlKeycode);
// The SDL key code a script's key name stands for, or 0 (SDLK_UNKNOWN) when the window has no
// key of that name: only names the feed gives back unchanged, and no control or bidirectional
// character (otherwise the game would see another key, or none a keyboard has).
int keyFromName(std::string_view name);

class InputFeed {
  public:
    explicit InputFeed(Input& input) : input_(input) {}
    // Returns true when the event was an input event it used.
    bool handle(const SDL_Event& event);
    // Releases everything (the window lost focus: no key stays stuck).
    void releaseAll();
    bool pointerHeld() const { return mouse_ || fingers_ > 0 || space_ || pad_; }
    // A gamepad's hold (its A button or right trigger), one more source of the pointer.
    void setPadHold(bool held) {
        pad_ = held;
        updatePointer();
    }

  private:
    void updatePointer();

    Input& input_;
    bool mouse_ = false;
    bool space_ = false;
    bool pad_ = false;
    int fingers_ = 0;
    bool lastPointer_ = false;
    std::string held_[16];  // keys down now, to release them all on focus loss
    int heldCount_ = 0;
};

}  // namespace ts::render
