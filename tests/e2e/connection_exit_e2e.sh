#!/usr/bin/env bash
# Leaving while Test Connection waits: the database server takes the
# connection and never answers, for each driver (psqlODBC gives up at its
# 10-second login timeout; MariaDB's driver never does). The operator presses
# File > Test Connection and, once the server has the connection, File >
# Exit. The window goes and the process ends at once, whatever the driver is
# doing (measured here, from the key that chose Exit), cleanly (under the
# sanitizers the status would say otherwise).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

mkdir -p "$XDG_CONFIG_HOME/Welcora/ODBC"
printf 'acct' >"$XDG_CONFIG_HOME/Welcora/ODBC/UserDBLoginUser"
printf 'x' >"$XDG_CONFIG_HOME/Welcora/ODBC/UserDBLoginPasswd"
for source in ZentaroSilent ZentaroMariaSilent; do
    log=$work/$source.log
    "$bin/silent-server" >"$log" 2>&1 &
    server=$!
    pids+=("$server")
    for _ in $(seq 1 50); do
        grep -q listening "$log" && break
        kill -0 "$server" 2>/dev/null || fail "the silent server did not start: $(cat "$log")"
        sleep 0.1
    done
    printf '%s' "$source" >"$XDG_CONFIG_HOME/Welcora/ODBC/UserDBDatasource"
    start_welcora
    key alt+f t                     # File, Test Connection
    for _ in $(seq 1 100); do
        grep -q 'a client came' "$log" && break
        sleep 0.1
    done
    grep -q 'a client came' "$log" || fail "Test Connection did not reach the server ($source)"
    key alt+f                       # File, then Exit, while it waits
    xdotool key --delay 50 Up
    started=$(date +%s%N)
    xdotool key Return
    while kill -0 "$welcora_pid" 2>/dev/null; do
        [ $(($(date +%s%N) - started)) -lt 5000000000 ] || fail "$source: the program was still running 5 s after Exit"
        sleep 0.02
    done
    took=$((($(date +%s%N) - started) / 1000000))
    status=0
    wait "$welcora_pid" || status=$?
    [ "$status" -eq 0 ] || fail "$source: the program ended with status $status"
    # A second is the promise; a busy machine may add to what the test sees.
    [ "$took" -le 1000 ] || fail "$source: the program ended ${took} ms after Exit, not within a second"
    echo "$source: the program ended ${took} ms after Exit"
    kill "$server" 2>/dev/null || true
done
echo "PASS: leaving during Test Connection ends the program at once, for both drivers"
