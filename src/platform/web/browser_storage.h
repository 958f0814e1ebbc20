#pragma once
// The data folder kept in the browser's storage (the web build only).
//
// The game's files (the progress store's progress.db, settings.txt, the best runs' ghosts) live
// in the page's memory file system; each one written whole is copied into the browser at once:
// small files into localStorage, which the browser writes synchronously, so a page closed a frame
// after a write keeps it; large ones (a ghost is half a megabyte, more than localStorage holds
// for six levels) into IndexedDB. Before the game starts, the page's script copies them all back
// into the folder (browser_storage.pre.js).
//
// A browser that refuses (its storage full, or storage turned off for the page) is said once on
// the page, and the game goes on with its files in memory, as on a desktop whose disk refuses.
#include <string>
#include <string_view>

namespace ts {

class BrowserStorage {
  public:
    // `root`: the folder in the page's file system; `largePrefix`: names starting with it go to
    // IndexedDB ("ghosts/"), all others to localStorage.
    BrowserStorage(std::string root, std::string largePrefix)
        : root_(std::move(root)), largePrefix_(std::move(largePrefix)) {}

    // Copies `name` (relative to the root) into the browser. False when the browser refused it
    // at once (a refusal IndexedDB reports later is said on the page all the same).
    bool save(std::string_view name);
    // Empty when the browser gave back the folder at start; otherwise why not (the page has
    // said so already).
    static std::string startupProblem();

  private:
    std::string root_, largePrefix_;
};

}  // namespace ts
