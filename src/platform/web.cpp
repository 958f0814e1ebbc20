#include "platform/web.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>

#include "platform/log.h"

extern char** environ;

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// In the browser an address opens in a new tab of the player's own browser; "noopener" keeps the
// opened page from reaching back into the game's.
// clang-format off
EM_JS(void, ts_open_in_new_tab, (const char* url), {
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
});
// clang-format on
#endif

namespace ts {

bool isAllowedWebAddress(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (url.size() <= kScheme.size() || url.substr(0, kScheme.size()) != kScheme) return false;
    // Plain printable ASCII only: no controls, no spaces, and no bytes of other characters,
    // so bidirectional overrides and look-alike letters cannot disguise an address.
    for (unsigned char ch : url)
        if (ch <= 0x20 || ch >= 0x7f) return false;
    return url[kScheme.size()] != '/';
}

WebOpener::~WebOpener() {
    // The openers hand the address on and exit quickly; collect what has finished and let
    // the rest be adopted by init when the game exits.
    for (auto& r : running_) waitpid(r.pid, nullptr, WNOHANG);
}

void WebOpener::open(std::string_view url, Log& log) {
    reap(log);
    const std::string address(url);
    if (!isAllowedWebAddress(url)) {
        log.warning("refused to open \"" + address + "\": only https addresses are opened");
        return;
    }
    if (settings_.dryRun) {
        log.info("open web address: " + address);
        return;
    }
#ifdef __EMSCRIPTEN__
    ts_open_in_new_tab(address.c_str());
    log.info("opened " + address + " in a new tab");
#else
    std::string program = settings_.program;
    char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log.error("could not open \"" + address + "\": " + program + ": " + std::strerror(rc));
        return;
    }
    running_.push_back({pid, address});
#endif
}

void WebOpener::reap(Log& log) {
    for (auto it = running_.begin(); it != running_.end();) {
        int status = 0;
        const pid_t done = waitpid(it->pid, &status, WNOHANG);
        if (done == 0) {
            ++it;
            continue;
        }
        if (done == it->pid && WIFEXITED(status) && WEXITSTATUS(status) != 0)
            log.error("could not open \"" + it->url + "\": " + settings_.program +
                      " exited with status " + std::to_string(WEXITSTATUS(status)));
        it = running_.erase(it);
    }
}

}  // namespace ts
