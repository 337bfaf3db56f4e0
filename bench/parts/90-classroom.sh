#!/usr/bin/env bash
# A computer class at once: 40 learner processes against a PostgreSQL 15 started here
# (loopback only, its own folder, stopped at the end), after the same server calls sent bare
# by as many processes, then the same against one shared base.MDB. CLASSROOM_SECONDS bounds
# each run (default 30), CLASSROOM_LEARNERS sets their number, CLASSROOM_FILE=0 leaves out
# the file.
set -euo pipefail

prog=$BENCH_BUILD/bench/classroom/bench-classroom
mkbase=$BENCH_BUILD/tools/mkbase
root=$(cd "$(dirname "$0")/../.." && pwd)
pgbin=${TRIVESTA_PG_BINDIR:-/usr/lib/postgresql/15/bin}
seconds=${CLASSROOM_SECONDS:-30}
learners=${CLASSROOM_LEARNERS:-40}
[ -x "$prog" ] || { echo "no $prog: build the project first" >&2; exit 1; }
[ -x "$pgbin/initdb" ] || { echo "no PostgreSQL 15 in $pgbin (apt-get install postgresql-15)" >&2; exit 1; }

srv=$BENCH_TMP/server
# The server will not run as root: the folder's owner runs it, in a folder of its own that
# it can reach (the bench's scratch folder is the caller's alone).
as=()
if [ "$(id -u)" = 0 ]; then
    owner=$(getent passwd postgres >/dev/null && echo postgres || echo nobody)
    srv=$(mktemp -d /tmp/trivesta-classroom-XXXXXX)
    chown "$owner" "$srv"
    as=(runuser -u "$owner" --)
fi
mkdir -p "$srv"
owner_pw=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
learner_pw=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
printf '%s\n' "$owner_pw" >"$srv/pw"
[ "${#as[@]}" = 0 ] || chown "$owner" "$srv/pw"
# The cluster's superuser sets the roles up; the owner is an ordinary role, as README says.
"${as[@]}" "$pgbin/initdb" -D "$srv/data" -U pgsuper --pwfile="$srv/pw" -A scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 --no-instructions >/dev/null
rm -f "$srv/pw"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"${as[@]}" "$pgbin/pg_ctl" -D "$srv/data" -l "$srv/log" -w -o \
    "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories='' -c max_connections=${CLASSROOM_MAX_CONNECTIONS:-300}" \
    start >/dev/null
trap '"${as[@]}" "$pgbin/pg_ctl" -D "$srv/data" -m fast -w stop >/dev/null 2>&1 || true; [ "$srv" = "$BENCH_TMP/server" ] || rm -rf "$srv"' EXIT

owner="host=127.0.0.1 port=$port user=trivesta sslmode=disable"
export PGPASSWORD=$owner_pw
"$pgbin/psql" -q -X "host=127.0.0.1 port=$port user=pgsuper sslmode=disable dbname=postgres" \
    -c "CREATE ROLE trivesta LOGIN CREATEROLE PASSWORD '$owner_pw'" \
    -c "CREATE ROLE trivesta_learner LOGIN PASSWORD '$learner_pw'" \
    -c "CREATE DATABASE classroom OWNER trivesta" >/dev/null
"$mkbase" --schema "$root/data/schema-postgresql.sql" --seed "$root/data/seed" \
    --postgresql "$owner dbname=classroom" --learner-role trivesta_learner >/dev/null 2>"$BENCH_TMP/mkbase.err"

# Every round registers anew: far more than a class's limit a minute.
"$pgbin/psql" -q -X "$owner dbname=classroom" \
    -c "INSERT INTO meta (key, value) VALUES ('registrations_per_minute', '999999')" >/dev/null

# Learners with the learners' role, the check with the owner's.
CHECK_PGPASSWORD=$owner_pw PGPASSWORD=$learner_pw "$prog" --learners "$learners" --seconds "$seconds" \
    --server "host=127.0.0.1 port=$port dbname=classroom user=trivesta_learner sslmode=disable" \
    --check "$owner dbname=classroom"

[ "${CLASSROOM_FILE:-1}" = 1 ] || exit 0
"$mkbase" --schema "$root/data/schema.sql" --seed "$root/data/seed" --out "$BENCH_TMP/base.MDB" \
    --force >/dev/null 2>>"$BENCH_TMP/mkbase.err"
"$prog" --learners "$learners" --seconds "$seconds" --file "$BENCH_TMP/base.MDB"
