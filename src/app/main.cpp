// trapspeed: the game and its tools.
#include <CLI/CLI.hpp>
#include <charconv>
#include <iostream>
#include <string>

#include "app/app_options.h"
#include "app/balance_command.h"
#include "app/check_assets.h"
#include "app/play_command.h"
#include "app/store_command.h"
#include "app/vehicle_commands.h"

// Under AddressSanitizer the leak check at exit wants every object freed, or a real leak would
// hide among the ones left for the operating system on purpose.
#if defined(__SANITIZE_ADDRESS__)
#define TS_LEAK_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define TS_LEAK_CHECKED_BUILD 1
#endif
#endif

namespace {
constexpr int kCommandLineError = 2;
}

int main(int argc, char** argv) {
    using namespace ts::app;
    CLI::App app{"Trap Speed: hold to go faster, cross the finish as fast as you can."};
    app.require_subcommand(1);
    AppOptions options;
#ifndef TS_LEAK_CHECKED_BUILD
    options.processExitsAfter = true;
#endif
    app.add_option("--data-dir", options.dataDir, "Folder of the progress store");
    app.add_option("--assets", options.assetsDir, "Assets folder")->check(CLI::ExistingDirectory);
    app.add_option_function<std::string>(
           "--seed",
           [&](const std::string& text) {
               // Digits only: the library's unsigned reading takes "-1" as 2^64 - 1 and
               // saturates a number too large instead of refusing it.
               std::uint64_t v = 0;
               const char* end = text.data() + text.size();
               const auto [at, ec] = std::from_chars(text.data(), end, v);
               if (text.empty() || text.front() < '0' || text.front() > '9' || ec != std::errc() ||
                   at != end)
                   throw CLI::ValidationError(
                       "--seed", "expected a whole number from 0 to 18446744073709551615, got \"" +
                                     text + "\"");
               options.seed = v;
           },
           "Seed of the random numbers (0 to 18446744073709551615)")
        ->type_name("UINT");
    app.set_version_flag("--version", std::string("trapspeed ") + TS_VERSION);
    int exitCode = 0;
    addStoreCommand(app, options, exitCode);
    addPlayCommand(app, options, exitCode);
    addVehicleCommands(app, options, exitCode);
    addBalanceCommand(app, options, exitCode);
    addCheckAssetsCommand(app, options, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here too, with CLI11's success code; every mistake in the
        // command line is exit 2, as the script errors are, not one of CLI11's own codes.
        return app.exit(e) == 0 ? 0 : kCommandLineError;
    }
    return exitCode;
}
