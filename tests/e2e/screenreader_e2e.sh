#!/usr/bin/env bash
# What a screen reader finds, through the real AT-SPI bus as Orca reads it, in
# a private D-Bus session: the buttons' spoken names, the selected tab and the
# one focused object, a mistyped placeholder named in the template box's
# description until it is mended, and the password request in words from
# Discover until Save Configuration.
# As a normal user in the fresh-machine check the program could not reach the
# test display from inside the private D-Bus session (not yet understood):
# run as root until it is.
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the screen reader run needs root for now (the display is not reached from the private D-Bus session as a normal user)"
    exit 77
fi
if [ -z "${WELCORA_PRIVATE_BUS:-}" ]; then
    WELCORA_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The accessibility bus of this session; Qt joins it.
/usr/libexec/at-spi-bus-launcher --launch-immediately 2>/dev/null &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

sample=$(dirname "${BASH_SOURCE[0]}")/../../docs/sample/Zentaro.ini
cp "$sample" "$work/Zentaro.ini"
mkdir -p -m 700 "$XDG_CONFIG_HOME/Welcora/setting"
printf 'Dear %%usrname%%\r\n' >"$XDG_CONFIG_HOME/Welcora/setting/message"
printf '%s' "$work/Zentaro.ini" >"$XDG_CONFIG_HOME/Welcora/setting/IniFilePath"

start_welcora
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/screenreader.py" "$window" \
    || fail "what the screen reader finds (above)"
key alt+f
key Up Return
wait_for_exit
echo "PASS: spoken names, the selected tab, one focus, the placeholder and password warnings in words"
