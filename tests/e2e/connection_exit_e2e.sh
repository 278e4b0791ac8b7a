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
    log_says "$log" listening 50 || fail "the silent server did not start: $(cat "$log")"
    printf '%s' "$source" >"$XDG_CONFIG_HOME/Welcora/ODBC/UserDBDatasource"
    start_welcora
    key alt+f t                     # File, Test Connection
    log_says "$log" 'a client came' || fail "Test Connection did not reach the server ($source)"
    key alt+f                       # File, then Exit, while it waits
    xdotool key --delay 50 Up
    started=$(date +%s%N)
    xdotool key Return
    ended_within "$welcora_pid" "$started" 1000 "$source: the program"
    status=0
    wait "$welcora_pid" || status=$?
    [ "$status" -eq 0 ] || fail "$source: the program ended with status $status"
    kill "$server" 2>/dev/null || true
done
echo "PASS: leaving during Test Connection ends the program at once, for both drivers"
