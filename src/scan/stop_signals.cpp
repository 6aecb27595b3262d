#include "scan/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace cli {

namespace {

constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// Written by the handler: only a sig_atomic_t and a write() to a non-blocking pipe, which
// are safe in a signal handler.
volatile std::sig_atomic_t caught = 0;
int wakeRead = -1;
volatile std::sig_atomic_t wakeWrite = -1;
std::array<struct sigaction, kStopSignals.size()> previous{};

void noteStop(int signal) {
    if (caught != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    caught = signal;
    const char byte = 0;
    // A full pipe already wakes the wait; nothing to do about a failure here.
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
}

}  // namespace

StopOnSignals::StopOnSignals() {
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead = ends[0];
        wakeWrite = ends[1];
    }
    struct sigaction action {};
    action.sa_handler = noteStop;
    // Writes of results and reads of the socket go on where the signal found them: the
    // prober sees the stop at its next turn.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        ::sigaction(kStopSignals[i], &action, &previous[i]);
    }
}

StopOnSignals::~StopOnSignals() {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        ::sigaction(kStopSignals[i], &previous[i], nullptr);
    }
    caught = 0;
    if (wakeRead >= 0) {
        ::close(wakeRead);
        ::close(wakeWrite);
    }
    wakeRead = -1;
    wakeWrite = -1;
}

int stopSignal() {
    return caught;
}

int stopWakeFd() {
    return wakeRead;
}

void drainStopWake() {
    std::array<char, 16> bytes{};
    while (wakeRead >= 0 && ::read(wakeRead, bytes.data(), bytes.size()) > 0) {
    }
}

}  // namespace cli
