#!/usr/bin/env bash
# What a screen reader finds, through the real AT-SPI bus as Orca reads it, in
# a private D-Bus session: the buttons' spoken names, the selected tab and the
# one focused object, a mistyped placeholder named in the template box's
# description until it is mended, the password request in words from
# Discover until Save Configuration, and the question before another
# program's command is replaced: its title, text and both buttons.
if [ -z "${WELCORA_PRIVATE_BUS:-}" ]; then
    WELCORA_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_accessibility_bus

sample=$(dirname "${BASH_SOURCE[0]}")/../../docs/sample/Zentaro.ini
cp "$sample" "$work/Zentaro.ini"
printf 'AccountingScript=/opt/billing/hook $user\r\n' >>"$work/Zentaro.ini"
mkdir -p -m 700 "$XDG_CONFIG_HOME/Welcora/setting"
printf 'Dear %%usrname%%\r\n' >"$XDG_CONFIG_HOME/Welcora/setting/message"
printf '%s' "$work/Zentaro.ini" >"$XDG_CONFIG_HOME/Welcora/setting/IniFilePath"

start_welcora
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/screenreader.py" "$window" \
    || fail "what the screen reader finds (above)"
key alt+f
key Up Return
wait_for_exit
echo "PASS: spoken names, the selected tab, one focus, the placeholder and password warnings in words, the question before a replace"
