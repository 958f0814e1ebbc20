#include "platform/store/signal_flush.h"

#include "platform/store/key_value_store.h"

namespace ts {

namespace {

// Written only by the handler (and reset by the watch); see the header for why this is global.
volatile std::sig_atomic_t gRequestedSignal = 0;

extern "C" void recordExitSignal(int sig) {
    gRequestedSignal = sig;
}

}  // namespace

ExitSignalWatch::ExitSignalWatch() {
    gRequestedSignal = 0;
    struct sigaction action {};
    action.sa_handler = recordExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
}

ExitSignalWatch::~ExitSignalWatch() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
    gRequestedSignal = 0;
}

bool ExitSignalWatch::exitRequested() const {
    return gRequestedSignal != 0;
}

int ExitSignalWatch::requestedSignal() const {
    return gRequestedSignal;
}

bool ExitSignalWatch::flushIfExitRequested(KeyValueStore& store) const {
    if (!exitRequested()) return false;
    store.flush();
    return true;
}

}  // namespace ts
