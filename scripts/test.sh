#!/usr/bin/env bash
# Installs, builds and runs every test. Most tests run offscreen; the desktop tests
# (window places, menus, focus) run on a virtual X server with a window manager that
# this script starts and stops.
#
#   scripts/test.sh              the program's own build, in ./build
#   scripts/test.sh --sanitized  the same tests built with AddressSanitizer and
#                                UndefinedBehaviorSanitizer, in ./build-sanitized;
#                                any finding fails its test
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests

if [ "${1:-}" = "--sanitized" ]; then
    build=build-sanitized
    werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVANEL_SANITIZE=ON \
        -DDORVANEL_WERROR="$werror"
    cmake --build "$build" --parallel
elif [ $# -gt 0 ]; then
    echo "usage: $0 [--sanitized]" >&2
    exit 2
else
    build=build
    scripts/build.sh
fi

display=""
cleanup() {
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
}
trap cleanup EXIT
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
        display=":$n"
        break
    fi
done
if [ -z "$display" ]; then
    echo "No free X display number for the desktop tests." >&2
    exit 1
fi
# Waits until a check passes, for a minute at most: a busy machine is slow to start
# the X server and the window manager, and the desktop tests need both.
wait_until() {
    local what=$1 pid=$2
    shift 2
    local end=$((SECONDS + 60))
    until "$@"; do
        if [ "$SECONDS" -ge "$end" ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "The $what did not start on $display." >&2
            exit 1
        fi
        sleep 0.1
    done
}
x_ready() { DISPLAY="$display" xdpyinfo >/dev/null 2>&1; }
# The window manager is ready once it has set its check window on the root.
wm_ready() {
    DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
x_pid=$!
wait_until "virtual X server" "$x_pid" x_ready
DISPLAY="$display" openbox >/dev/null 2>&1 &
wm_pid=$!
wait_until "window manager" "$wm_pid" wm_ready

cd "$build"
DISPLAY="$display" QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)"
