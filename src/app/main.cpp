// trapspeed: the game and its tools.
#include <CLI/CLI.hpp>
#include <iostream>

#include "app/app_options.h"
#include "app/balance_command.h"
#include "app/play_command.h"
#include "app/store_command.h"
#include "app/vehicle_commands.h"

int main(int argc, char** argv) {
    using namespace ts::app;
    CLI::App app{"Trap Speed: hold to go faster, cross the finish as fast as you can."};
    app.require_subcommand(1);
    AppOptions options;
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
