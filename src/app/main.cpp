// trapspeed: the game and its tools.
#include <CLI/CLI.hpp>
#include <iostream>

#include "app/app_options.h"
#include "app/balance_command.h"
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
    app.add_option_function<std::uint64_t>(
        "--seed", [&](const std::uint64_t& v) { options.seed = v; }, "Seed of the random numbers");
    app.set_version_flag("--version", std::string("trapspeed ") + TS_VERSION);
    int exitCode = 0;
    addStoreCommand(app, options, exitCode);
    addPlayCommand(app, options, exitCode);
    addVehicleCommands(app, options, exitCode);
    addBalanceCommand(app, options, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    return exitCode;
}
