// The runner's limits that its test builds set far shorter or smaller, so
// that a test reaches them in seconds. They are defined in run_limits.cpp,
// the one file a test build compiles with its own values; every other file
// of the runner is compiled once for all its builds.
#pragma once

#include <cstddef>

// How long a finished run waits for the link before it gives up relaying.
extern const unsigned long LINK_WAIT_LIMIT_MS;

// How long an analyser may write nothing at all before the watchdog ends it.
extern const unsigned long ANALYSER_SILENCE_LIMIT_MS;

// What a run may hold in memory of the output that waits to be relayed: the
// queue of standard output and the held lines together.
extern const std::size_t RUN_HELD_MAX;
