#pragma once
// Opening a web address in the browser or app store.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace ts {

class Log;

struct WebOpenerSettings {
    // Program that opens an address; it receives the address as its only argument.
    std::string program = "xdg-open";
    bool dryRun = false;  // headless runs and tests: log the address instead of opening it
};

// Opens https addresses. Anything else is refused. The program is started with an
// argument vector, never through a shell, so the address cannot run commands. Failures
// are logged and the caller is not told. Openers that have exited are collected by
// reap(), so none is left behind as a zombie process.
class WebOpener {
  public:
    explicit WebOpener(WebOpenerSettings settings = {}) : settings_(std::move(settings)) {}
    WebOpener(const WebOpener&) = delete;
    WebOpener& operator=(const WebOpener&) = delete;
    ~WebOpener();

    void open(std::string_view url, Log& log);
    // Collects openers that have exited, logging a non-zero exit status. Never blocks.
    void reap(Log& log);
    std::size_t running() const { return running_.size(); }

    WebOpenerSettings& settings() { return settings_; }

  private:
    struct Running {
        pid_t pid;
        std::string url;
    };
    WebOpenerSettings settings_;
    std::vector<Running> running_;
};

// True for a well-formed https address of printable ASCII: no control characters, spaces,
// or anything beyond ASCII (bidirectional controls, look-alike letters).
bool isAllowedWebAddress(std::string_view url);

}  // namespace ts
