#!/usr/bin/env bash
# Installs what building and running needs, builds the program with its tools, base.MDB,
# content and search index (not the tests and benchmarks), and starts Тривеста from its
# build folder, where base.MDB and content/ lie beside the program.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/.ci/deps" run
cmake -S "$root" -B "$root/build" -G Ninja -DBUILD_TESTING=OFF -DTRIVESTA_BENCHMARKS=OFF
ninja -C "$root/build"
cd "$root/build"
exec ./trivesta
