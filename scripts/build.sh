#!/usr/bin/env bash
# Configures and builds into ./build (Ninja). With target names, builds only those
# (scripts/run.sh builds just the program and its database tool); without, everything.
set -euo pipefail
cd "$(dirname "$0")/.."
# CI (CI=true) fails on any compiler warning; a person's build only shows them. Said
# on every run, so that the cached choice of an earlier run does not carry over.
werror=OFF
if [ "${CI:-}" = "true" ]; then
    werror=ON
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVANEL_WERROR="$werror"
if [ $# -gt 0 ]; then
    cmake --build build --parallel --target "$@"
else
    cmake --build build --parallel
fi
