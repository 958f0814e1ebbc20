#pragma once
// Opening a web address in the browser or app store.
#include <string_view>

namespace ts {

class Log;

struct WebOpenerSettings {
    // Program that opens an address; it receives the address as its only argument.
    const char* program = "xdg-open";
    bool dryRun = false;  // headless runs and tests: log the address instead of opening it
};

// Opens an https address. Anything else is refused. The program is started with an
// argument vector, never through a shell, so the address cannot run commands. A failure
// is logged and the caller is not told.
void openWebAddress(std::string_view url, const WebOpenerSettings& settings, Log& log);

// True for a well-formed https address without control characters or spaces.
bool isAllowedWebAddress(std::string_view url);

}  // namespace ts
