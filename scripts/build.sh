#!/usr/bin/env bash
# Configures and builds into ./build (Ninja). With target names, builds only those
# (scripts/run.sh builds just the program and its database tool); without, everything.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -gt 0 ]; then
    cmake --build build --parallel --target "$@"
else
    cmake --build build --parallel
fi
