#!/usr/bin/env bash
# Installs, builds and starts Dorvanel. On the first start it makes a new empty
# database where the program will look for it (the setting DatabasePath, else the
# program folder) when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh dorvanel dorvanel-newdb
db="$(build/dorvanel-newdb --default-path)"
if [ ! -e "$db" ]; then
    mkdir -p "$(dirname "$db")"
    build/dorvanel-newdb "$db"
fi
exec build/dorvanel
