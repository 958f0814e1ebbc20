/*
 * Holds the state of keys, pointer and axes by name and answers queries about it. The setters
 * latch press and release edges and pass each call to the recorder, if there is one, before
 * changing anything. update() then moves each axis value towards what its keys or its override ask
 * for, and endFrame() clears the edges. A frame therefore has to run in that order: setters,
 * update(), queries, endFrame(). Queries by number are translated to a name first and share the
 * same key table.
 */
#include "platform/input.h"

#include <algorithm>
#include <cmath>

#include "core/utf8.h"

namespace ts {

namespace {
struct NamedKey {
    int code;
    std::string_view name;
};
// Searched in both directions, by number and by name. The names must be spelled as setKey()
// receives them, or queries by number find nothing.
constexpr NamedKey kNamedKeys[] = {
    {8, "backspace"},   {9, "tab"},           {13, "return"},      {27, "escape"},
    {32, "space"},      {273, "up"},          {274, "down"},       {275, "right"},
    {276, "left"},      {303, "right shift"}, {304, "left shift"}, {305, "right ctrl"},
    {306, "left ctrl"},
};

// The keys a keyboard has by more than one character, as the window names them (SDL's key names
// in lower case); a front-end test checks the list against the window's.
// clang-format off
constexpr std::string_view kKeyWords[] = {
    "return", "escape", "backspace", "tab", "space", "capslock", "f1", "f2", "f3", "f4", "f5", "f6",
    "f7", "f8", "f9", "f10", "f11", "f12", "printscreen", "scrolllock", "pause", "insert", "home",
    "pageup", "delete", "end", "pagedown", "right", "left", "down", "up", "numlock", "keypad /",
    "keypad *", "keypad -", "keypad +", "keypad enter", "keypad 1", "keypad 2", "keypad 3",
    "keypad 4", "keypad 5", "keypad 6", "keypad 7", "keypad 8", "keypad 9", "keypad 0", "keypad .",
    "application", "power", "keypad =", "f13", "f14", "f15", "f16", "f17", "f18", "f19", "f20",
    "f21", "f22", "f23", "f24", "execute", "help", "menu", "select", "stop", "again", "undo", "cut",
    "copy", "paste", "find", "mute", "volumeup", "volumedown", "keypad ,", "keypad = (as400)",
    "alterase", "sysreq", "cancel", "clear", "prior", "separator", "out", "oper", "clear / again",
    "crsel", "exsel", "keypad 00", "keypad 000", "thousandsseparator", "decimalseparator",
    "currencyunit", "currencysubunit", "keypad (", "keypad )", "keypad {", "keypad }", "keypad tab",
    "keypad backspace", "keypad a", "keypad b", "keypad c", "keypad d", "keypad e", "keypad f",
    "keypad xor", "keypad ^", "keypad %", "keypad <", "keypad >", "keypad &", "keypad &&",
    "keypad |", "keypad ||", "keypad :", "keypad #", "keypad space", "keypad @", "keypad !",
    "keypad memstore", "keypad memrecall", "keypad memclear", "keypad memadd", "keypad memsubtract",
    "keypad memmultiply", "keypad memdivide", "keypad +/-", "keypad clear", "keypad clearentry",
    "keypad binary", "keypad octal", "keypad decimal", "keypad hexadecimal", "left ctrl",
    "left shift", "left alt", "left gui", "right ctrl", "right shift", "right alt", "right gui",
    "modeswitch", "audionext", "audioprev", "audiostop", "audioplay", "audiomute", "mediaselect",
    "www", "mail", "calculator", "computer", "ac search", "ac home", "ac back", "ac forward",
    "ac stop", "ac refresh", "ac bookmarks", "brightnessdown", "brightnessup", "displayswitch",
    "kbdillumtoggle", "kbdillumdown", "kbdillumup", "eject", "sleep", "app1", "app2", "audiorewind",
    "audiofastforward", "softleft", "softright", "call", "endcall",
};
// clang-format on

// The name of key `code`, written into `buf` when it is not a fixed word; empty for no key.
// Numbered key queries run every step, so this builds no string.
std::string_view keyNameView(int code, char (&buf)[4]) {
    for (auto& k : kNamedKeys)
        if (k.code == code) return k.name;
    // Codes 282 to 293 are f1 to f12: 285 gives n = 4 and "f4", 291 gives n = 10 and "f10". The
    // returned view points into buf, which the caller must keep alive while using it.
    if (code >= 282 && code <= 293) {
        const int n = code - 281;
        buf[0] = 'f';
        if (n < 10) {
            buf[1] = static_cast<char>('0' + n);
            return {buf, 2};
        }
        buf[1] = '1';
        buf[2] = static_cast<char>('0' + n - 10);
        return {buf, 3};
    }
    if (code > 32 && code < 127) {
        buf[0] = static_cast<char>(code);
        return {buf, 1};
    }
    return {};
}
}  // namespace

std::string keyName(int code) {
    char buf[4];
    // Copied into a string because buf ends with this call.
    return std::string(keyNameView(code, buf));
}

bool isKeyName(std::string_view name) {
    char32_t code = 0;
    const std::size_t len = utf8Sequence(name, 0, code);
    // A name that is one whole character is judged by that character: "a" passes, while "A" and "
    // " fail, since names are lower case and the space bar is called "space". Longer names must be
    // in the word list, and an empty name fails both ways.
    if (len != 0 && len == name.size())
        return !isControlOrBidi(code) && code != ' ' && !(code >= 'A' && code <= 'Z');
    return std::find(std::begin(kKeyWords), std::end(kKeyWords), name) != std::end(kKeyWords);
}

int keyCode(std::string_view name) {
    for (auto& k : kNamedKeys)
        if (k.name == name) return k.code;
    // Two characters or more, so that plain "f" falls through to the letter case. "f5" gives 286;
    // "f13" and words such as "find" give 0, which stands for no number.
    if (name.size() >= 2 && name[0] == 'f') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return 0;
            n = n * 10 + (c - '0');
        }
        return n >= 1 && n <= 12 ? 281 + n : 0;
    }
    // Capitals are refused because the key is named by its lower-case letter. Words without a
    // number here, such as "home", also end at 0.
    if (name.size() == 1 && name[0] > 32 && name[0] < 127 && !(name[0] >= 'A' && name[0] <= 'Z'))
        return static_cast<unsigned char>(name[0]);
    return 0;
}

Input::Input() {
    addAxis({"Vertical", {"up", "w"}, {"down", "s"}});
    addAxis({"Horizontal", {"right", "d"}, {"left", "a"}});
}

void Input::setKey(std::string_view key, bool down) {
    if (recorder_) recorder_->key(key, down);
    auto& k = keys_[std::string(key)];
    // Edges arise when the held state flips, so a repeated down while the key is held adds no new
    // press. A press and release within one frame leaves both edges set and held false, so a quick
    // tap is still seen.
    if (down && !k.held) k.down = true;
    if (!down && k.held) k.up = true;
    k.held = down;
}

void Input::setPointer(bool down) {
    if (recorder_) recorder_->pointer(down);
    if (down && !pointerHeld_) pointerDown_ = true;
    if (!down && pointerHeld_) pointerUp_ = true;
    pointerHeld_ = down;
}

void Input::addAxis(AxisSettings axis) {
    for (auto& a : axes_) {
        if (a.settings.name == axis.name) {
            // The settings alone are replaced; the axis keeps its current value and any override.
            a.settings = std::move(axis);
            return;
        }
    }
    axes_.push_back({std::move(axis)});
}

void Input::setAxisOverride(std::string_view axis, float value) {
    // The recorder gets the value as passed, before clamping; a null pointer marks the clearing of
    // an override.
    if (recorder_) recorder_->axisOverride(axis, &value);
    for (auto& a : axes_) {
        if (a.settings.name == axis) {
            a.overridden = true;
            a.overrideValue = std::clamp(value, -1.0f, 1.0f);
            return;
        }
    }
    // An unknown name becomes an axis without keys. axisRaw() returns the override at once, while
    // axis() returns 0 until the next update().
    AxisSettings s;
    s.name = std::string(axis);
    axes_.push_back({std::move(s), 0.0f, true, std::clamp(value, -1.0f, 1.0f)});
}

void Input::clearAxisOverride(std::string_view axis) {
    if (recorder_) recorder_->axisOverride(axis, nullptr);
    // The value stays where the override left it and moves on from there in the next update().
    for (auto& a : axes_)
        if (a.settings.name == axis) a.overridden = false;
}

const Input::KeyState* Input::find(std::string_view key) const {
    // Headless runs never touch a key: the axes' per-frame queries then skip the hashing.
    if (keys_.empty()) return nullptr;
    auto it = keys_.find(key);
    // Null means the key was never set, which the queries below treat as not held and without
    // edges.
    return it == keys_.end() ? nullptr : &it->second;
}

const Input::KeyState* Input::find(int code) const {
    char buf[4];
    return find(keyNameView(code, buf));
}

bool Input::key(std::string_view k) const {
    auto* s = find(k);
    return s && s->held;
}
bool Input::keyDown(std::string_view k) const {
    auto* s = find(k);
    return s && s->down;
}
bool Input::keyUp(std::string_view k) const {
    auto* s = find(k);
    return s && s->up;
}
bool Input::key(int code) const {
    auto* s = find(code);
    return s && s->held;
}
bool Input::keyDown(int code) const {
    auto* s = find(code);
    return s && s->down;
}
bool Input::keyUp(int code) const {
    auto* s = find(code);
    return s && s->up;
}

float Input::rawOf(const AxisState& a) const {
    if (a.overridden) return a.overrideValue;
    float v = 0.0f;
    // Each held key counts one: "up" and "w" together make 2, clamped to 1, while "up" and "s"
    // cancel to 0.
    for (auto& k : a.settings.positiveKeys)
        if (key(k)) v += 1.0f;
    for (auto& k : a.settings.negativeKeys)
        if (key(k)) v -= 1.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

void Input::update(float dt) {
    for (auto& a : axes_) {
        const float target = rawOf(a);
        // An override skips the smoothing and takes full effect in this step.
        if (a.overridden) {
            a.value = target;
            continue;
        }
        // No key held, or opposite keys cancelling: the value falls back to 0 at the gravity rate.
        // With gravity 3 and dt 0.1 the step is 0.3, so 0.5 becomes 0.2 and then exactly 0 instead
        // of overshooting.
        if (target == 0.0f) {
            const float step = a.settings.gravity * dt;
            a.value = std::abs(a.value) <= step ? 0.0f : a.value - std::copysign(step, a.value);
        } else {
            // Snap drops the old value when the direction reverses. At 0.4 with target -1 and a
            // step of 0.3, the result is -0.3 with snap and 0.1 without.
            if (a.settings.snap && a.value * target < 0.0f) a.value = 0.0f;
            const float step = a.settings.sensitivity * dt;
            a.value = std::abs(target - a.value) <= step
                          ? target
                          : a.value + std::copysign(step, target - a.value);
        }
    }
}

void Input::endFrame() {
    // Held states survive. Called before the queries, this would lose the presses of the frame.
    for (auto& [name, k] : keys_) k.down = k.up = false;
    pointerDown_ = pointerUp_ = false;
}

float Input::axis(std::string_view name) const {
    for (auto& a : axes_)
        if (a.settings.name == name) return a.value;
    return 0.0f;
}

float Input::axisRaw(std::string_view name) const {
    for (auto& a : axes_)
        if (a.settings.name == name) return rawOf(a);
    return 0.0f;
}

}  // namespace ts
