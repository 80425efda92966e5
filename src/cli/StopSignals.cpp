#include "cli/StopSignals.h"

namespace pw::cli {

namespace {

std::atomic<bool> gStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets the flag");

extern "C" void RequestStop(int /*signal*/) {
    gStopRequested.store(true);
}

}  // namespace

const std::atomic<bool>& StopFlag() {
    return gStopRequested;
}

StopOnSignals::StopOnSignals() {
    gStopRequested.store(false);
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
}

StopOnSignals::~StopOnSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
}

}  // namespace pw::cli
