#!/usr/bin/env bash
# Installs what is missing, builds, and starts Тривеста from its build folder (where base.MDB
# and content/ lie beside the program).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/.ci/deps"
cmake -S "$root" -B "$root/build" -G Ninja
ninja -C "$root/build"
cd "$root/build"
exec ./trivesta
