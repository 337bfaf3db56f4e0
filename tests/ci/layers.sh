#!/usr/bin/env bash
# The layer check on a copy of the sources: clean as they are, and failing with the file and
# line of each planted fault (an include up, one sideways, a handler of a window or of a
# control connected bare).
# Usage: layers.sh <source root>
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for d in data ui widgets testing exchange search review accounts textbook trainer admin app; do
    [ -d "$src/$d" ] && cp -r "$src/$d" "$work/$d"
done
"$src/.ci/check-layers" "$work" >"$work/clean.out" || fail "the sources as they are: $(cat "$work/clean.out")"

# Each plant alone: the check fails and names exactly the planted line.
plant() {  # file, line to add, what the report must say
    local file=$1 line=$2 want=$3 copy
    copy=$(mktemp -d)
    cp -r "$work"/. "$copy"
    printf '%s\n' "$line" >>"$copy/$file"
    local n
    n=$(wc -l <"$copy/$file")
    if "$src/.ci/check-layers" "$copy" >"$copy/out" 2>&1; then
        fail "planted \"$line\" in $file: the check passed"
    fi
    grep -qF "$file:$n: $want" "$copy/out" || fail "planted in $file:$n, the report says: $(cat "$copy/out")"
    rm -rf "$copy"
}
plant data/Values.h '#include "ui/Session.h"' "includes ui/ (up)"
plant widgets/DBGrid.cpp '#include "textbook/Unit7.h"' "includes textbook/ (up)"
plant trainer/Unit8.cpp '#include "accounts/Unit2.h"' "includes accounts/ (sideways)"
plant textbook/Unit7.cpp '#include "app/Startup.h"' "includes app/ (up)"
plant trainer/Unit8.cpp 'void f(QPushButton* b, TTrenazher* t) { QObject::connect(b, &QPushButton::clicked, t, &TTrenazher::sButton1Click); }' \
    "handler connected without guard()"
plant widgets/DBGrid.cpp 'void g(DataSource* s, TDBGrid* d) { QObject::connect(s, &DataSource::dataChanged, d, [d] { d->update(); }); }' \
    "handler connected without guard()"
echo "layer check: clean tree passes, six planted faults caught"
