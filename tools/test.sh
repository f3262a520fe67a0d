#!/usr/bin/env bash
# Builds the four presets and runs every test, once each. After the build
# and the release check the suites run side by side, each with a Wine prefix,
# wineserver and virtual display of its own: the window-free logic natively
# under sanitizers, the x86_64 Windows programs, the runner's tests in code
# page 932, the demo, which checks its verdicts, and the shipped i686
# programs under the emulated 32-bit Wine (tools/wine32). Inside a suite,
# CTest runs tests in parallel except those that share the session's monitor
# window and named objects (see tests/win/CMakeLists.txt).
#
# Each suite's output goes to build/test-logs/ and is printed whole when the
# suite ends, with a failed test's output in it; CTest's JUnit reports go to
# build/junit/. Ends with the build's and the release check's times, one
# line per suite, the whole time and how busy the processors were; exits
# non-zero if anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
started=$SECONDS
# The machine's busy processor time (user, nice, system, interrupts), in
# clock ticks: the run is bound by it on a small machine (see the end).
busy_ticks() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9 }' /proc/stat; }
busy_at_start=$(busy_ticks)

for preset in host native win32 win64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$jobs"
done
built=$((SECONDS - started))
# The release archives, with the check that the programs need no DLL of ours.
tools/release.sh
checked=$((SECONDS - started))

logs="$root/build/test-logs"
junit="$root/build/junit"
rm -rf "$logs" "$junit"
mkdir -p "$logs" "$junit"

# Suites ---------------------------------------------------------------------
# run_suite NAME COMMAND... starts COMMAND in the background, its output in
# build/test-logs/; wait_for_suites prints each log as its suite ends and
# then one line per suite. A failing suite does not stop the others. A suite
# that needs no Wine is one line, as the host's below: run_suite NAME
# ctest_suite PRESET JUNIT-NAME.
suite_names=()
suite_pids=()
suite_logs=()
run_suite() { # NAME COMMAND...
    local log="$logs/${1//[^A-Za-z0-9]/_}.log"
    (
        set +e
        start=$SECONDS
        "${@:2}" </dev/null
        echo "$? $((SECONDS - start))" >"$log.result"
    ) >"$log" 2>&1 &
    suite_names+=("$1")
    suite_pids+=("$!")
    suite_logs+=("$log")
}

wait_for_suites() {
    local pid i pending=("${suite_pids[@]}")
    while [ "${#pending[@]}" -gt 0 ]; do
        pid=""
        wait -n -p pid "${pending[@]}" || true
        [ -n "$pid" ] || break
        for i in "${!suite_pids[@]}"; do
            if [ "${suite_pids[$i]}" = "$pid" ]; then
                echo "==== ${suite_names[$i]} ===="
                cat "${suite_logs[$i]}"
            fi
        done
        for i in "${!pending[@]}"; do
            if [ "${pending[$i]}" = "$pid" ]; then unset 'pending[i]'; fi
        done
    done
    summary=()
    for i in "${!suite_names[@]}"; do
        local code=1 seconds=0
        if [ -f "${suite_logs[$i]}.result" ]; then read -r code seconds <"${suite_logs[$i]}.result"; fi
        if [ "$code" -eq 0 ]; then
            summary+=("${suite_names[$i]}: passed in $seconds s")
        else
            summary+=("${suite_names[$i]}: FAILED in $seconds s (build/test-logs/$(basename "${suite_logs[$i]}"))")
        fi
    done
}

# A test run stopped from outside ends its suites, which stop their Wine.
stop_suites() {
    local pid
    for pid in "${suite_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap 'stop_suites; exit 130' INT TERM

# ctest on PRESET with a JUnit report of NAME, parallel where the tests allow;
# a suite that finds no tests has failed.
ctest_suite() { # PRESET NAME CTEST-OPTIONS...
    ctest --preset "$1" -j"$jobs" --no-tests=error --output-on-failure --output-junit "$junit/$2.xml" "${@:3}"
}

# Wine sessions --------------------------------------------------------------
# Every suite has its own prefix: copies of one made once, so that a fresh
# machine sets up each kind of prefix only once. A copy is taken while no
# server runs on its original.
copy_prefix() { # FROM TO
    [ -f "$2/system.reg" ] && return 0
    rm -rf "$2" "$2.part"
    cp -a "$1" "$2.part" && mv "$2.part" "$2"
}

# Starts a Wine session of its own in this suite's shell (prefix, server,
# display), stopped when the suite's shell ends.
start_wine_session() { # PREFIX
    WINE_PREFIX_DIR=$1
    TRELLVANE_DISPLAY=own
    . "$root/tools/wine-session.sh"
    trap trellvane_stop_wine EXIT
    trellvane_start_wine || return 1
    "$WINE_LOADER" "$root/build/win64/bin/DesktopWarmUp.exe" </dev/null >/dev/null 2>&1 || true
}

# Makes the x86_64 prefix and lists the win64 tree's tests once, before two
# suites read that tree at the same time.
prepare_x86_64() {
    start_wine_session "$root/build/wineprefix" && ctest --preset win64 -N >/dev/null
}

x86_64_suite() {
    start_wine_session "$root/build/wineprefix" && ctest_suite win64 win64
}

# The runner's tests once more with Wine in a Japanese locale, where the ANSI
# code page is 932: there a double-byte character's second byte can look
# like "\" to 8-bit code. Wine takes the code page from the Unix locale.
code_page_932_suite() {
    if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
        echo "SKIPPED: the runner's tests in code page 932 (no ja_JP.UTF-8 locale; tools/setup.sh makes it)"
        return 0
    fi
    start_wine_session "$root/build/wineprefix-cp932" &&
        LC_ALL=ja_JP.UTF-8 TRELLVANE_TEST_CODE_PAGE=932 ctest_suite win64 win64-cp932 -L runner
}

demo_suite() {
    WINE_PREFIX_DIR="$root/build/wineprefix-demo" TRELLVANE_DISPLAY=own tools/demo.sh
}

# Starts the emulated 32-bit Wine in this suite's shell on a display of its
# own, with the prefix PREFIX; stopped when the suite's shell ends.
start_wine32_session() { # PREFIX
    export TRELLVANE_WINE32_PREFIX=$1
    TRELLVANE_DISPLAY=own
    WINE_PREFIX_DIR="$root/build/wineprefix"
    . "$root/tools/wine-session.sh"
    . "$root/tools/wine32-session.sh"
    trap 'trellvane_stop_wine32; trellvane_stop_wine' EXIT
    trellvane_start_display || return 1
    trellvane_start_wine32 || return 1
    "$WINE32_TOOL" "$root/build/win32/bin/DesktopWarmUp.exe" </dev/null >/dev/null 2>&1 || true
}

# The emulated programs take the most time, and each emulated session keeps
# a core busy while it starts programs. On this two-core machine they start
# only once the suites that keep both cores busy have ended: run beside them,
# the emulated programs were starved so far that the runner's eleven-second
# wait for a monitor it starts ran out (a third of the emulated tests failed
# so). The x86_64 suite is not waited for: its last few minutes, its session
# tests one at a time, left the cores 70-98 % idle. Once
# alone, one session's tests, which share its monitor window and so run one
# at a time, kept the two cores less than half busy after its engine tests
# had ended (vmstat: 55-95 % idle): they mostly wait. So the tests are dealt
# out by number to two shards, each with a session of its own
# (TRELLVANE_EMULATED_SHARDS=N for another number).
EMULATED_SHARDS=${TRELLVANE_EMULATED_SHARDS:-2}
# The suites the emulated ones wait for, by their logs' result files.
waited_suites=()
wait_for_waited_suites() {
    local log
    for log in "${waited_suites[@]}"; do
        while [ ! -f "$log.result" ]; do sleep 2; done
    done
}
# The small volume's mount and unmount stay out of the shards' numbering:
# dealt out by number they landed in different shards, so one shard mounted
# it and never unmounted it. Left out, CTest adds both to the shard whose test
# needs them, around that test (the emulated Wine does not see the mount, so
# that test skips there, as it always has).
SMALL_VOLUME_TESTS='^small_volume_(mount|unmount)$'
emulated_prefix() { # SHARD
    if [ "$1" -eq 1 ]; then echo "$root/build/wineprefix32"; else echo "$root/build/wineprefix32-$1"; fi
}

prepare_i686() {
    start_wine32_session "$(emulated_prefix 1)" && ctest --preset win32 -N >/dev/null
}

emulated_suite() { # SHARD
    local waited=$SECONDS
    wait_for_waited_suites
    echo "Started after the busiest suites, $((SECONDS - waited)) s after them (this suite's time includes that wait)"
    start_wine32_session "$(emulated_prefix "$1")" &&
        ctest_suite win32 "win32-$1" -I "$1,,$EMULATED_SHARDS" -E "$SMALL_VOLUME_TESTS"
}

run_suite "Logic tests, native (sanitizers)" ctest_suite host host

# The emulator is registered with the kernel once for the whole run, so that
# no suite's end takes it from another.
. "$root/tools/wine32-session.sh"
trap 'stop_suites; trellvane_unregister_i386' EXIT
if [ "$(id -u)" -eq 0 ] && trellvane_wine32_ready; then
    trellvane_register_i386
fi

(prepare_x86_64) &
x86_64_ready=$!
(prepare_i686) &
i686_ready=$!
wait "$x86_64_ready"
wait "$i686_ready"
copy_prefix "$root/build/wineprefix" "$root/build/wineprefix-cp932"
copy_prefix "$root/build/wineprefix" "$root/build/wineprefix-demo"
for shard in $(seq 2 "$EMULATED_SHARDS"); do
    copy_prefix "$(emulated_prefix 1)" "$(emulated_prefix "$shard")"
done

# The one suite the emulated shards do not wait for (see above).
unwaited_suite="Windows tests, x86_64"
run_suite "$unwaited_suite" x86_64_suite
run_suite "Runner tests, x86_64, code page 932" code_page_932_suite
run_suite "Demo" demo_suite
run_suite "Library checker, native" ctest_suite native native
for i in "${!suite_names[@]}"; do
    [ "${suite_names[$i]}" = "$unwaited_suite" ] || waited_suites+=("${suite_logs[$i]}")
done
for shard in $(seq "$EMULATED_SHARDS"); do
    run_suite "Windows tests, i686 (emulated), shard $shard of $EMULATED_SHARDS" emulated_suite "$shard"
done
wait_for_suites

echo "Build: $built s; release check: $((checked - built)) s"
printf '%s\n' "${summary[@]}"
echo "All tests: $((SECONDS - started)) s, build and release check included"
busy=$(( ($(busy_ticks) - busy_at_start) / $(getconf CLK_TCK) ))
echo "Processors busy for $busy core-s (the whole machine's), $((100 * busy / (jobs * (SECONDS - started) + 1))) % of $jobs cores over the run"
[[ "${summary[*]}" != *FAILED* ]]
