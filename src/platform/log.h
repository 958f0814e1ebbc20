#pragma once
// The engine log: info, warning and error lines to stderr, plus capture sinks for
// tests and for the script driver's `dump`.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

enum class LogLevel { Info, Warning, Error };

std::string_view toString(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
  public:
    using Sink = std::function<void(const LogLine&)>;

    void info(std::string_view text) { write(LogLevel::Info, text); }
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }
    void write(LogLevel level, std::string_view text);

    // stderr output; tests and tools switch it off and read the capture instead.
    void setEchoToStderr(bool echo) { echo_ = echo; }
    // Quiet mode drops info lines from stderr (they still reach the capture).
    void setEchoInfo(bool echo) { echoInfo_ = echo; }

    // Every line since the start or the last takeCaptured().
    const std::vector<LogLine>& captured() const { return captured_; }
    std::vector<LogLine> takeCaptured();
    std::size_t count(LogLevel level) const;
    // Lines whose text contains `part` (captured lines only).
    std::size_t countContaining(std::string_view part) const;

    void addSink(Sink sink) { sinks_.push_back(std::move(sink)); }

  private:
    mutable std::mutex mutex_;
    bool echo_ = true;
    bool echoInfo_ = true;
    std::vector<LogLine> captured_;
    std::vector<Sink> sinks_;
};

}  // namespace ts
