#!/bin/sh
# Starts Тривеста from a terminal the way its menu entry does: in its application folder,
# where it looks for content/.
app="$(dirname "$(readlink -f "$0")")/../lib/trivesta"
cd "$app" || exit 1
exec ./trivesta "$@"
