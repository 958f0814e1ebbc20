/*
 * Finds the running executable's folder through /proc, opens the module beside it and asks its
 * exported function for the entry table; each failure returns an empty module with `error` filled.
 */
#include "app/window_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

namespace ts::app {

WindowModule WindowModule::load(std::string& error) {
    WindowModule m;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        error = "cannot find the trapspeed binary's folder: " + ec.message();
        return m;
    }
    const std::filesystem::path file = exe.parent_path() / kWindowModuleFile;
    // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of at some later
    // call.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        error = why ? why : ("cannot load " + file.string());
        return m;
    }
    m.handle_ = std::shared_ptr<void>(handle, [](void* h) { ::dlclose(h); });
    using EntryFn = const WindowEntry* (*)();
    auto fn = reinterpret_cast<EntryFn>(::dlsym(handle, kWindowEntrySymbol));
    if (!fn || !fn()) {
        error = file.string() + " has no " + kWindowEntrySymbol;
        m.handle_.reset();
        return m;
    }
    m.entry_ = fn();
    return m;
}

}  // namespace ts::app
