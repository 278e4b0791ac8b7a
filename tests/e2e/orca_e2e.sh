#!/usr/bin/env bash
# What a blind operator hears: the real screen reader (Orca) runs against the
# program, in a private X server with a window manager (without one nothing
# is spoken when a window opens or a box closes), a private D-Bus session and
# accessibility bus, settings of its own, and a stand-in speech server that
# writes down every text Orca hands it. orca.py drives the whole first
# configuration by keyboard only and asserts what is spoken at each step.
if [ -z "${WELCORA_PRIVATE_BUS:-}" ]; then
    WELCORA_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
# A display of its own: the window manager must not meet the other runs.
unset WELCORA_TEST_DISPLAY
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_accessibility_bus
openbox >/dev/null 2>&1 &
pids+=($!)

# Zentaro.ini hides the password and runs another program's command; the
# store remembers its path and a template with a mistyped placeholder.
ini=$work/Zentaro.ini
printf '%s\r\n' '[ODBC]' 'UserDBDatasource=ZentaroUsers' 'UserDBLoginUser=acct' \
    'UserDBLoginPasswd=+@' '[Options]' 'AccountingScript=/opt/billing/hook $user' >"$ini"
mkdir -p -m 700 "$XDG_CONFIG_HOME/Welcora/setting"
printf 'Dear %%usrname%%\r\n' >"$XDG_CONFIG_HOME/Welcora/setting/message"
printf '%s' "$ini" >"$XDG_CONFIG_HOME/Welcora/setting/IniFilePath"

# Where Orca looks for its speech server, a stand-in that takes every text
# and writes it to a file (speech_server.py), so that nothing waits on sound.
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/speech_server.py" "$work/spoken.txt" \
    >"$work/speech.out" 2>&1 &
pids+=($!)
log_says "$work/speech.out" listening || fail "the speech server did not start: $(cat "$work/speech.out")"

# Orca from its Python module: its launcher refuses to start while any
# process named orca runs on the machine. It ends on SIGTERM only when it
# next wakes: its process id is ended, and killed a few seconds later. No
# debug log: writing it slows Orca down so much that Qt's keys wait for it.
mkdir -p "$work/orca-settings"
/usr/bin/python3 -c 'import sys; sys.argv[0] = "orca"; exec(open("/usr/bin/orca").read())' \
    -u "$work/orca-settings" >"$work/orca.out" 2>&1 &
orca=$!
pids+=("$orca")
trap 'kill "$orca" 2>/dev/null || true; sleep 2; kill -9 "$orca" 2>/dev/null || true; stop_started; rm -rf "$work"' EXIT

log_says "$work/spoken.txt" '<speak>' 300 || fail "Orca did not start: $(tail -5 "$work/orca.out")"
# Started as from a desktop: the window manager gives it the keyboard.
"$bin/welcora" &
welcora_pid=$!
pids+=("$welcora_pid")
[ -n "$(find_window 'Welcora V2.0 Setting' 600 "$welcora_pid")" ] || fail "the window did not open"
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/orca.py" "$work/spoken.txt" \
    "${WELCORA_TEST_USERDB_PASSWORD:?the password of the test user database}" \
    || fail "what Orca says (above); its own output: $(tail -5 "$work/orca.out")"
wait_for_exit
echo "PASS: Orca names the shown page, every box, the warnings, the question and the answers"
