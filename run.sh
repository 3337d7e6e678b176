#!/usr/bin/env bash
# Installs what is missing, builds, and starts PRM2 on its local data folder
# ($XDG_DATA_HOME/Permitra/Data, ~/.local/share/Permitra/Data by default: a
# rebuild or removing build/ loses nothing).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target PRM2 RaDezuv prm2-tool
exec build/bin/PRM2 "$@"
