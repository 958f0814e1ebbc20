#pragma once
// Input model: keys held / pressed / released this frame, a primary pointer, and
// named axes smoothed from their keys. The window front-end and the script driver
// feed it; behaviours only read it.
//
// Key names are lower-case words: "a".."z", "0".."9", "space", "left", "right",
// "up", "down", "return", "escape", "left shift", "f3" ...
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ts {

// The engine's key numbering, for settings that store keys as numbers: printable keys
// use their lower-case ASCII code ("a" = 97, "space" = 32, "1" = 49); others:
// "return" 13, "escape" 27, "backspace" 8, "tab" 9, "up" 273, "down" 274, "right" 275,
// "left" 276, "f1" … "f12" 282 … 293, "right shift" 303, "left shift" 304,
// "right ctrl" 305, "left ctrl" 306. 0 is no key.
std::string keyName(int code);
int keyCode(std::string_view name);
// Whether the window's keyboard has a key of this name: one printable character other than a
// capital letter ("a", "1", "/", "é"), or a key word ("space", "left shift", "keypad enter",
// "f3" …). Headless scripts take the same names as the window, so a script runs either way.
bool isKeyName(std::string_view name);

// What the player did, as it reaches the engine: every change of the input model, every
// button press, and each frame's length. A recorder set on the Input hears all of them in
// the order they happened, so feeding them back in that order replays the run.
class InputRecorder {
  public:
    virtual ~InputRecorder() = default;
    // A frame of `dt` seconds starts (before anything of it runs).
    virtual void frameStarts(double dt) = 0;
    virtual void key(std::string_view key, bool down) = 0;
    virtual void pointer(bool down) = 0;
    // An axis override set (`value`) or cleared (nullptr).
    virtual void axisOverride(std::string_view axis, const float* value) = 0;
    // A button ran its actions because the player pressed it (`path` of its object).
    virtual void click(std::string_view path) = 0;
    // The player closed the open video.
    virtual void adClosed() = 0;
};

struct AxisSettings {
    std::string name;
    std::vector<std::string> positiveKeys;
    std::vector<std::string> negativeKeys;
    float sensitivity = 3.0f;  // units per second towards a pressed direction
    float gravity = 3.0f;      // units per second back to 0 when released
    bool snap = true;          // jump to 0 when the opposite direction is pressed
};

class Input {
  public:
    Input();

    // --- fed by the front-end or the script driver (between frames) ---
    void setKey(std::string_view key, bool down);
    void setPointer(bool down);
    // Forces an axis to a value until clearAxisOverride (scripts, external drivers).
    void setAxisOverride(std::string_view axis, float value);
    void clearAxisOverride(std::string_view axis);
    void addAxis(AxisSettings axis);
    // Hears every change above and each frame start; nullptr stops recording.
    void setRecorder(InputRecorder* recorder) { recorder_ = recorder; }
    InputRecorder* recorder() const { return recorder_; }

    // --- engine ---
    // Advances the axis smoothing by dt; called once at the start of each frame.
    void update(float dt);
    // Forgets this frame's presses and releases; called at the end of each frame.
    void endFrame();

    // --- read by behaviours ---
    bool key(std::string_view key) const;  // held
    bool key(int code) const;
    bool keyDown(int code) const;
    bool keyUp(int code) const;
    bool keyDown(std::string_view key) const;      // went down this frame
    bool keyUp(std::string_view key) const;        // went up this frame
    bool pointer() const { return pointerHeld_; }  // primary pointer held
    bool pointerDown() const { return pointerDown_; }
    bool pointerUp() const { return pointerUp_; }
    // Smoothed axis value in [-1, 1]; 0 for an unknown axis.
    float axis(std::string_view name) const;
    // Unsmoothed axis value (-1, 0 or 1 from its keys).
    float axisRaw(std::string_view name) const;

  private:
    struct KeyState {
        bool held = false, down = false, up = false;
    };
    struct AxisState {
        AxisSettings settings;
        float value = 0.0f;
        bool overridden = false;
        float overrideValue = 0.0f;
    };
    // Heterogeneous lookup: the per-step key queries pass views and must not build strings.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    const KeyState* find(std::string_view key) const;
    const KeyState* find(int code) const;
    float rawOf(const AxisState& a) const;

    std::unordered_map<std::string, KeyState, NameHash, std::equal_to<>> keys_;
    std::vector<AxisState> axes_;
    bool pointerHeld_ = false, pointerDown_ = false, pointerUp_ = false;
    InputRecorder* recorder_ = nullptr;
};

}  // namespace ts
