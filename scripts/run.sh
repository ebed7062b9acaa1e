#!/usr/bin/env bash
# Installs, builds and starts Dorvanel. On the first start it makes a new empty
# database in the program folder (./build) when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ ! -e build/Vamoris.mdb ]; then
    build/dorvanel-newdb build/Vamoris.mdb
fi
exec build/dorvanel
