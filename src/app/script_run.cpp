// How the script driver runs a script: line by line, each command's frames queued and run in
// order, all at once (run, for the desktop's own loops) or a few frames per turn of a loop the
// caller owns (start and step, for the browser's animation frames).
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "app/script_driver.h"
#include "core/utf8.h"
#include "platform/engine.h"

namespace ts::app {

// One fixed step: at 50 fps `dt` is 0.02 s. The stop is looked at only once the frame is done, so
// a frame is never cut short; callers test `stopped_` before the next one.
void ScriptDriver::oneFrame() {
    const double dt = 1.0 / options_.fps;
    if (window_)
        window_->frame(dt);
    else
        engine_.frame(desk_->timeStopped() ? 0.0 : dt);  // the pause: frames at no game time
    if ((stopRequested_ && stopRequested_()) || desk_->quit()) stopped_ = true;
}

void ScriptDriver::frames(int count) {
    for (int i = 0; i < count && !stopped_; ++i) oneFrame();
}

void ScriptDriver::advanceSeconds(double seconds) {
    const double n = seconds * options_.fps;
    // A part of a frame counts as a whole one (0.05 s at 50 fps is 2.5, so 3 frames). The small
    // slack absorbs rounding: 0.14 * 50 comes out just above 7 and would otherwise cost an eighth
    // frame.
    frames(static_cast<int>(std::ceil(n - 1e-6)));
}

void ScriptDriver::queueFrames(int count) {
    if (count > 0) pending_.push_back({count, {}});
}

// kScriptOk covers three outcomes: queue empty, budget spent, run stopped. `step` tells them apart
// by `stopped_` and by what is left in `pending_`.
int ScriptDriver::drainPending(int& budget) {
    while (!pending_.empty()) {
        Pending& p = pending_.front();
        while (p.frames > 0) {
            if (stopped_) {
                pending_.clear();
                return kScriptOk;
            }
            // The entry stays in front with its remaining count: 10 frames under a budget of 4
            // leave 6 for the next step.
            if (budget <= 0) return kScriptOk;
            oneFrame();
            --p.frames;
            --budget;
        }
        // Taken out before it runs, since the pop destroys `p`; the check can then queue entries
        // of its own.
        const std::function<int()> then = std::move(p.then);
        pending_.pop_front();
        if (then && !stopped_) {
            if (const int rc = then(); rc != kScriptOk) {
                pending_.clear();
                return rc;
            }
        }
    }
    return kScriptOk;
}

int ScriptDriver::run(std::istream& in, std::string_view source) {
    reader_ = std::make_unique<Reader>();
    reader_->in = &in;
    reader_->source = std::string(source);
    for (;;)
        if (const std::optional<int> rc = step(std::numeric_limits<int>::max())) return *rc;
}

void ScriptDriver::start(std::unique_ptr<std::istream> in, std::string source) {
    reader_ = std::make_unique<Reader>();
    // Must come before the move, which leaves `in` null.
    reader_->in = in.get();
    reader_->owned = std::move(in);
    reader_->source = std::move(source);
}

// Ends `running()` and frees the line buffer, so `step` must not touch its reader afterwards.
int ScriptDriver::finish(int code) {
    reader_.reset();
    pending_.clear();
    return code;
}

std::optional<int> ScriptDriver::step(int maxFrames) {
    if (!reader_) return kScriptError;
    int budget = maxFrames;
    Reader& r = *reader_;
    for (;;) {
        if (const int rc = drainPending(budget); rc != kScriptOk) return finish(rc);
        if (stopped_) return finish(kInterrupted);
        // Reading on only with an empty queue also keeps the buffer's line intact until its
        // command's checks have run.
        if (!pending_.empty()) return std::nullopt;  // the frame budget of this step is spent
        std::istream& in = *r.in;
        in.getline(r.buffer.get(), static_cast<std::streamsize>(Reader::kBufferSize));
        const auto got = static_cast<std::size_t>(in.gcount());
        // Nothing read at the end means the last line had its newline; an empty line still counts
        // 1.
        if (in.eof() && got == 0) break;
        ++r.lineNo;
        if (in.fail() && !in.eof())
            return finish(
                scriptError(r.source, r.lineNo,
                            "line is longer than " + std::to_string(kMaxScriptLine) + " bytes"));
        // gcount counts the newline that getline consumed.
        const std::size_t length = in.eof() ? got : got - 1;
        std::string_view line(r.buffer.get(), length);
        if (!isValidUtf8(line))
            return finish(scriptError(r.source, r.lineNo, "line is not valid UTF-8 text"));
        if (const auto hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        if (int rc = execute(line, r.lineNo, r.source); rc != kScriptOk) return finish(rc);
        if (in.eof() && pending_.empty()) break;
    }
    if (const int rc = drainPending(budget); rc != kScriptOk) return finish(rc);
    if (stopped_) return finish(kInterrupted);
    if (!pending_.empty()) return std::nullopt;
    // Asset errors decide the code only for a script that got through; earlier failures have
    // already returned theirs.
    return finish(engine_.resources().errorCount() > 0 ? kAssetError : kScriptOk);
}

}  // namespace ts::app
