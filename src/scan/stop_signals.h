#pragma once

// SIGINT, SIGTERM and SIGHUP as a request to stop the scan rather than an end on the spot,
// which would cut the record being written and lose those still buffered. While a
// StopOnSignals lives, the first of them is only noted: the prober sends nothing more,
// lets the hosts under way reach their deadlines and hands on their results; the program
// then writes what it has and ends with 128 + the signal's number, as a shell reports a
// death by it. A second one ends the program at once, as the signal does by default, for
// a user who will not wait.

namespace cli {

class StopOnSignals {
public:
    // Takes over the three signals; gives them back, and forgets a caught one, when
    // destroyed. One at a time.
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;
};

// The signal caught while a StopOnSignals lives; 0 for none.
int stopSignal();
// Readable once a signal has been caught, so that a wait on the socket wakes for it; -1
// while no StopOnSignals lives. Reading it empty (drainStopWake) leaves stopSignal() as
// it is.
int stopWakeFd();
void drainStopWake();

}  // namespace cli
