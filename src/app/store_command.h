#pragma once
// `trapspeed store`: look at and edit the saved progress from the command line.
//
//   trapspeed store list                       JSON array of {"key", "type", "value"}
//   trapspeed store get KEY                    the value (floats always with a '.', 'e', or as
//                                              nan/inf, so "810.0" is a float, "810" an int)
//   trapspeed store set KEY VALUE --int|--float
//   trapspeed store reset --yes                removes every key
//
// Keys are 1 to 256 bytes of UTF-8 text without control characters; others are refused.
//
// Exit codes: 0 done; 1 not done: key absent (get), saved progress unreadable (list, get) or
// nothing could be saved (set, reset: no data folder, read-only or full disk, progress.db not
// a regular file); 2 bad usage, key or value.
#include <iosfwd>

#include <CLI/CLI.hpp>

#include "app/app_options.h"

namespace ts::app {

// Adds the "store" subcommand to `app`. Its handlers run after parsing, so `options` may be
// filled by the same parse (--data-dir). `exitCode` receives the command's exit code.
void addStoreCommand(CLI::App& app, const AppOptions& options, int& exitCode);

// Same, writing to the given streams (for tests).
void addStoreCommand(CLI::App& app, const AppOptions& options, int& exitCode, std::ostream& out,
                     std::ostream& err);

}  // namespace ts::app
