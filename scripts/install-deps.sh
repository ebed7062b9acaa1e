#!/usr/bin/env bash
# Installs what building, running and testing Dorvanel needs on a Debian machine.
# Idempotent: packages already present are left alone, and the package lists are
# updated only when something is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6
    libsqlcipher-dev sqlcipher
    fonts-dejavu-core fonts-liberation
)
# Tests that need a real display run on a virtual X server with a small window manager;
# tests of printing read the written PDFs back with pdftotext.
if [ "${1:-}" = "--tests" ]; then
    packages+=(xvfb xauth openbox x11-utils poppler-utils)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
