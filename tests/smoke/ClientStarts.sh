#!/usr/bin/env bash
# The client starts offscreen on a fresh data root, stays up through its splash and first paints, and ends
# on SIGTERM; a crash or an early exit fails.
set -u
client=$1
source_dir=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cp -r "$source_dir/data" "$root/data"
SORVIK_HOME=$root QT_QPA_PLATFORM=offscreen "$client" >"$root/out.txt" 2>&1 &
pid=$!
sleep 4
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "the client ended early with status $?"
    cat "$root/out.txt"
    exit 1
fi
kill -TERM "$pid"
wait "$pid"
status=$?
# 143 = ended by SIGTERM, as asked.
if [ "$status" -ne 143 ] && [ "$status" -ne 0 ]; then
    echo "the client ended with status $status"
    cat "$root/out.txt"
    exit 1
fi
echo "client started and stopped"
