#include "run_limits.h"

// Others hold the link only while they send a block, normally milliseconds;
// the limit is for a runner stuck in a send to a monitor that is very slow
// yet still answers, so that each waiting track stops for this long only,
// not for ever.
#ifndef RUNNER_LINK_WAIT_LIMIT_MS
#define RUNNER_LINK_WAIT_LIMIT_MS (30 * 60 * 1000)
#endif

// A real analysis writes a progress line every few seconds; ten minutes of
// silence is a hang, not a slow track.
#ifndef RUNNER_ANALYSER_SILENCE_LIMIT_MS
#define RUNNER_ANALYSER_SILENCE_LIMIT_MS (10 * 60 * 1000)
#endif

#ifndef RUNNER_HELD_MAX
#define RUNNER_HELD_MAX (4 * 1024 * 1024)
#endif

const unsigned long LINK_WAIT_LIMIT_MS = RUNNER_LINK_WAIT_LIMIT_MS;
const unsigned long ANALYSER_SILENCE_LIMIT_MS = RUNNER_ANALYSER_SILENCE_LIMIT_MS;
const std::size_t RUN_HELD_MAX = RUNNER_HELD_MAX;
