/*
 * Turns each message into an optional stderr line, a stored LogLine and a call to each sink, all
 * under one mutex that the counting and draining methods also take.
 */
#include "platform/log.h"

#include <algorithm>
#include <cstdio>

#include "core/utf8.h"

namespace ts {

std::string_view toString(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    // Reached only by a value outside the three enumerators.
    return "info";
}

void Log::write(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    // With echoInfo_ false, an Info line skips stderr while a Warning still prints.
    if (echo_ && (echoInfo_ || level != LogLevel::Info)) {
        // Lines quote names and paths from the assets: never raw control or bidi characters.
        const std::string shown = terminalSafe(text);
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(toString(level).size()),
                     toString(level).data(), static_cast<int>(shown.size()), shown.data());
    }
    // The capture keeps the raw text, not the terminal-safe form.
    captured_.push_back({level, std::string(text)});
    // Sinks run with the non-recursive mutex held, so a sink must not call write, takeCaptured or
    // the counters on this log.
    for (auto& sink : sinks_) sink(captured_.back());
}

std::vector<LogLine> Log::takeCaptured() {
    std::lock_guard lock(mutex_);
    std::vector<LogLine> out;
    // Swapping with an empty vector hands over the lines without copying and restarts both counts
    // from zero.
    out.swap(captured_);
    return out;
}

std::size_t Log::count(LogLevel level) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        captured_.begin(), captured_.end(), [&](const LogLine& l) { return l.level == level; }));
}

std::size_t Log::countContaining(std::string_view part) const {
    std::lock_guard lock(mutex_);
    // An empty `part` matches every captured line.
    return static_cast<std::size_t>(
        std::count_if(captured_.begin(), captured_.end(),
                      [&](const LogLine& l) { return l.text.find(part) != std::string::npos; }));
}

}  // namespace ts
