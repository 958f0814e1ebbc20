#include "platform/web.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>

#include "platform/log.h"

extern char** environ;

namespace ts {

bool isAllowedWebAddress(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (url.size() <= kScheme.size() || url.substr(0, kScheme.size()) != kScheme) return false;
    for (unsigned char ch : url)
        if (ch <= 0x20 || ch == 0x7f) return false;
    return url[kScheme.size()] != '/';
}

void openWebAddress(std::string_view url, const WebOpenerSettings& settings, Log& log) {
    const std::string address(url);
    if (!isAllowedWebAddress(url)) {
        log.warning("refused to open \"" + address + "\": only https addresses are opened");
        return;
    }
    if (settings.dryRun) {
        log.info("open web address: " + address);
        return;
    }
    std::string program = settings.program;
    char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log.error("could not open \"" + address + "\": " + program + ": " + std::strerror(rc));
        return;
    }
    // The opener hands the address to the browser and exits; reap it without blocking
    // the game for long.
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid && WIFEXITED(status) && WEXITSTATUS(status) != 0)
        log.error("could not open \"" + address + "\": " + program + " exited with status " +
                  std::to_string(WEXITSTATUS(status)));
}

}  // namespace ts
