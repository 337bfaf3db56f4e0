#!/usr/bin/env bash
# cmake --install of the build: the application folder holds the program, its viewer
# module, every file of content/ and a database made at install; a second install keeps a
# changed database byte for byte. The program, started as the desktop entry says, shows its
# start window, signs a learner in and writes to the installed database; the launcher on
# PATH runs it in its folder too. A DESTDIR install must not leak DESTDIR into the entry.
# Usage: install.sh <build folder (where trivesta is)> <output folder for screenshots>
set -euo pipefail
# Window titles and typed text are Cyrillic: a caller without a UTF-8 locale (a server, a
# container) would break every look-up by title.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8

build=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
src=$(cd "$(dirname "$0")/../.." && pwd)
title="Интерактивное обучение"

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$build/cmake_install.cmake" ] || fail "$build is not a configured build folder"

for t in Xvfb:xvfb xdotool:xdotool import:imagemagick sqlite3:sqlite3; do
    command -v "${t%%:*}" >/dev/null || fail "no ${t%%:*} (package ${t#*:})"
done
sql() { sqlite3 "$1" "$2"; }

work=$(mktemp -d)
xpid= ppid_=
cleanup() {
    [ -n "$ppid_" ] && kill "$ppid_" 2>/dev/null || true
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A prefix with a space, a Cyrillic name and a "$": the entry must quote and escape it.
prefix="$work/Тривеста opt \$1"
app="$prefix/lib/trivesta"
cmake --install "$build" --prefix "$prefix" >"$out/install-1.log" 2>&1 ||
    { cat "$out/install-1.log" >&2; fail "the first install failed"; }

# The layout.
for f in trivesta trivesta-passwd tools/mkbase; do
    [ -x "$app/$f" ] || fail "no program $app/$f"
done
for f in trivesta-webview.so tools/schema.sql base.MDB; do
    [ -f "$app/$f" ] || fail "no $app/$f"
done
[ "$(head -c 15 "$app/base.MDB")" = "SQLite format 3" ] || fail "base.MDB is not an SQLite database"
[ "$(sql "$app/base.MDB" 'SELECT count(*) FROM test')" -gt 0 ] || fail "base.MDB has no questions"
# Every file of content/ (pages, pictures, the video), as it is in the source.
n=0
while IFS= read -r -d '' f; do
    rel=${f#"$src/content/"}
    cmp -s "$f" "$app/content/$rel" || fail "content/$rel missing or different in the install"
    n=$((n + 1))
done < <(find "$src/content" -type f -print0)
[ "$n" -gt 0 ] || fail "no content in the source"
# The search index beside the pages, for reading only.
idx=$app/content/search.idx
[ "$(head -c 15 "$idx" 2>/dev/null)" = "SQLite format 3" ] || fail "no search index in content/"
[ "$(stat -c %a "$idx")" = 444 ] || fail "the search index is writable: $(stat -c %a "$idx")"
[ "$(sql "$idx" 'SELECT count(*) FROM pages')" -eq 60 ] || fail "the search index lacks pages"
# Libraries all resolve (the module too: it is loaded only on the first page).
for f in trivesta trivesta-webview.so trivesta-passwd tools/mkbase; do
    ! ldd "$app/$f" | grep -q "not found" || fail "$f: $(ldd "$app/$f" | grep "not found")"
done

# The desktop entry, the icon and the metainfo.
entry="$prefix/share/applications/trivesta.desktop"
meta="$prefix/share/metainfo/io.github.trivesta.metainfo.xml"
[ -f "$entry" ] || fail "no desktop entry"
[ -f "$prefix/share/icons/hicolor/scalable/apps/trivesta.svg" ] || fail "no icon"
[ -f "$meta" ] || fail "no metainfo"
key() { sed -n "s/^$1=//p" "$entry"; }
path=$(key Path)
exec_=$(key Exec)
[ "$path" = "$app" ] || fail "Path=$path, expected $app"
# Exec is one quoted argument: undo the entry's escapes, then the quoting.
unq=$(printf '%s' "$exec_" | sed -e 's/\\\\/\\/g' -e 's/^"\(.*\)"$/\1/' -e 's/\\\([\\"`$]\)/\1/g')
[ "$unq" = "$app/trivesta" ] || fail "Exec=$exec_ does not name $app/trivesta"
[ -d "$path/content" ] || fail "no content/ in the entry's working folder"
[ "$(key Icon)" = trivesta ] || fail "Icon=$(key Icon)"
grep -q '<launchable type="desktop-id">trivesta.desktop</launchable>' "$meta" ||
    fail "the metainfo does not launch trivesta.desktop"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop-file-validate"
else
    echo "note: no desktop-file-validate (package desktop-file-utils), left out"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$meta" >"$out/appstream.log" 2>&1 ||
        { cat "$out/appstream.log" >&2; fail "appstreamcli validate"; }
else
    echo "note: no appstreamcli (package appstream), left out"
fi

# A learner added between installs (an old-style account, so sign-in rehashes it): the
# second install keeps the database byte for byte.
sql "$app/base.MDB" "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, progress)
    VALUES ('Анна', 'Смирнова', 'A1', 'anna', 'pass-1', 0)" >/dev/null
sum1=$(sha256sum <"$app/base.MDB")
cmake --install "$build" --prefix "$prefix" >"$out/install-2.log" 2>&1 ||
    { cat "$out/install-2.log" >&2; fail "the second install failed"; }
[ "$(sha256sum <"$app/base.MDB")" = "$sum1" ] || fail "the second install changed base.MDB"
grep -q "Kept the existing" "$out/install-2.log" || fail "the second install did not say it kept base.MDB"

# With DESTDIR the files go under it, the entry names the final place, and a database is
# made there too.
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/trivesta >"$out/install-destdir.log" 2>&1 ||
    { cat "$out/install-destdir.log" >&2; fail "the DESTDIR install failed"; }
staged="$work/stage/opt/trivesta"
[ -f "$staged/lib/trivesta/base.MDB" ] || fail "no base.MDB under DESTDIR"
grep -qx 'Path=/opt/trivesta/lib/trivesta' "$staged/share/applications/trivesta.desktop" ||
    fail "DESTDIR leaked into the entry: $(grep '^Path=' "$staged/share/applications/trivesta.desktop")"
grep -qx 'Exec="/opt/trivesta/lib/trivesta/trivesta"' "$staged/share/applications/trivesta.desktop" ||
    fail "DESTDIR leaked into the entry: $(grep '^Exec=' "$staged/share/applications/trivesta.desktop")"

# The program, started as the entry says, on our own display.
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_LOGGING_RULES=qt.webenginecontext.info=false QTWEBENGINE_CHROMIUM_FLAGS=--log-level=3
unset QT_QPA_PLATFORM
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(tr -d '\n' <"$work/display")

window() {  # window <exact title> <seconds>: its id, once visible
    local w
    for _ in $(seq $(($2 * 5))); do
        w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        kill -0 "$ppid_" 2>/dev/null || fail "the program ended while waiting for \"$1\""
        sleep 0.2
    done
    return 1
}

(cd "$path" && exec "$unq") >"$out/stdout.log" 2>"$out/stderr.log" &
ppid_=$!
wid=$(window "$title" 30) || fail "no window \"$title\" within 30 s"
sleep 0.5
# Alone: an error box (no database, say) would be a second window.
visible=$(xdotool search --onlyvisible --pid "$ppid_" 2>/dev/null | wc -l)
[ "$visible" = 1 ] || { import -window root "$out/start.png"; fail "$visible windows, expected the start window alone"; }
import -window root "$out/start.png"

# "Начать обучение", then the learner's login and password, "Войти".
xdotool mousemove --window "$wid" 540 388 click 1
auth=$(window "Авторизация" 10) || fail "no sign-in window"
sleep 0.3
xdotool mousemove --window "$auth" 130 18 click 1
xdotool type --delay 20 anna
xdotool mousemove --window "$auth" 130 50 click 1
xdotool type --delay 20 pass-1
xdotool mousemove --window "$auth" 93 84 click 1
# A first sign-in plays the introduction from content/ in the viewer module.
window Movie 20 >/dev/null || { import -window root "$out/sign-in.png"; fail "no introduction after sign-in"; }
sleep 3
import -window root "$out/intro.png"
[ -z "$(xdotool search --onlyvisible --name '^Тривеста$' 2>/dev/null || true)" ] ||
    fail "an error box came up with the introduction (see $out/intro.png)"
# The installed program wrote to the installed database: the password is now a hash.
case $(sql "$app/base.MDB" "SELECT Password FROM accounts WHERE Login = 'anna'") in
'$argon2id$'*) ;;
*) fail "the sign-in did not rehash the password in $app/base.MDB" ;;
esac
kill "$ppid_"
wait "$ppid_" 2>/dev/null || true
ppid_=

# The command on PATH, started from elsewhere, runs the program in its folder.
[ -x "$prefix/bin/trivesta" ] || fail "no launcher $prefix/bin/trivesta"
(cd / && exec "$prefix/bin/trivesta") >"$out/launcher.log" 2>&1 &
ppid_=$!
window "$title" 30 >/dev/null || fail "the launcher did not bring up \"$title\""
[ "$(readlink "/proc/$ppid_/cwd")" = "$app" ] ||
    fail "the launcher runs the program in $(readlink "/proc/$ppid_/cwd"), not $app"
kill "$ppid_"
wait "$ppid_" 2>/dev/null || true
ppid_=
echo "OK: installed to $app ($n content files); database kept; started from the entry; screenshots in $out"
