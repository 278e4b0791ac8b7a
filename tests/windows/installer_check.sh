#!/usr/bin/env bash
# The Windows deliverables as an operator gets them: welcora-<version>-setup.exe
# installed silently under Wine with a Start-menu shortcut and an uninstaller
# (into Program Files\Welcora, or a folder of the operator's choice), the
# installed welcora-ini.exe reading and setting an entry, the installed
# program started once (its window opens; the installer and the
# uninstaller refuse, exit code 2, while it runs; Exit closes it), installed
# again over the folder chosen before, then uninstalled: the program,
# shortcut and folder go, a sender put beside it stays. And the zip holds
# welcora.exe and welcora-ini.exe.
#   installer_check.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
setup=$build/welcora-$version-setup.exe
zip=$build/welcora-$version-windows.zip
source "$here/wine-env.sh"
source "$here/../support/ui.sh"
[ -f "$setup" ] || fail "no installer at $setup"
source "$here/../../scripts/xvfb.sh"
trap 'stop_started; wineserver -k 2>/dev/null || true' EXIT
[ -n "${DISPLAY:-}" ] || { start_xvfb 1280x1024 && export DISPLAY=$xvfb_display; }

# A Windows that has never seen Welcora.
rm -rf "$build/wine-install-prefix" "$build/wine-install-prefix.lock"
use_wine_prefix "$build/wine-install-prefix"
# Installed where the operator chose: beside Zentaro, say.
folder=$WINEPREFIX/drive_c/Zentaro/Welcora
program_files=$WINEPREFIX/drive_c/Program\ Files/Welcora
shortcut=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Welcora.lnk

wine "$setup" /S '/D=C:\Zentaro\Welcora'
wineserver -w
[ -f "$folder/welcora.exe" ] || fail "welcora.exe was not installed into the folder chosen"
[ -f "$folder/uninstall.exe" ] || fail "no uninstaller"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
cmp -s "$build/bin/welcora.exe" "$folder/welcora.exe" || fail "the installed welcora.exe is not the built one"
cmp -s "$build/bin/welcora-ini.exe" "$folder/welcora-ini.exe" || fail "the installed welcora-ini.exe is not the built one"
# The scripted way in works where it was installed.
printf '[ODBC]\r\nUserDBDatasource=zen\r\n' >"$WINEPREFIX/drive_c/Zentaro/Zentaro.ini"
wine 'C:\Zentaro\Welcora\welcora-ini.exe' set 'C:\Zentaro\Zentaro.ini' ODBC UserDBLoginUser 'acct 1' ||
    fail "the installed welcora-ini.exe could not set an entry"
read_back=$(wine 'C:\Zentaro\Welcora\welcora-ini.exe' get 'C:\Zentaro\Zentaro.ini' odbc userdbloginuser | tr -d '\r')
[ "$read_back" = 'acct 1' ] || fail "the installed welcora-ini.exe read back '$read_back'"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Welcora' /v DisplayVersion \
    | tr -d '\r' | grep -q 'REG_SZ *1\.00$' || fail "Windows does not list Welcora 1.00 as installed"

# Started once: the window opens; while it is open the installer and the
# uninstaller (run in place, as its copy of itself would be) refuse with exit
# code 2 and change nothing; File, Exit ends it.
wine 'C:\Zentaro\Welcora\welcora.exe' &
program=$!
window=$(find_window 'Welcora V2.0 Setting')
[ -n "$window" ] || fail "the installed program's window did not open"
installed=$(stat -c '%i %y' "$folder/welcora.exe")
status=0
wine "$setup" /S || status=$?
[ $status -eq 2 ] || fail "the installer, run while Welcora runs, exited with $status, not 2"
status=0
wine 'C:\Zentaro\Welcora\uninstall.exe' /S '_?=C:\Zentaro\Welcora' || status=$?
[ $status -eq 2 ] || fail "the uninstaller, run while Welcora runs, exited with $status, not 2"
[ "$(stat -c '%i %y' "$folder/welcora.exe")" = "$installed" ] || fail "the running program's file was touched"
[ -f "$folder/uninstall.exe" ] || fail "the uninstaller removed itself while Welcora runs"
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key --delay 60 alt+f Up Return
wait_program_gone "$program" "the installed program, on Exit,"

# Installed again without a folder named: over the one chosen before.
rm "$shortcut"
wine "$setup" /S
wineserver -w
[ -f "$shortcut" ] || fail "the second install did not run"
[ ! -e "$program_files" ] || fail "the second install went into Program Files, not over the earlier folder"
cmp -s "$build/bin/welcora.exe" "$folder/welcora.exe" || fail "the second install did not put welcora.exe in the earlier folder"

# The sender the operator put beside it is not ours to remove.
echo sender >"$folder/kovrapost.exe"
wine 'C:\Zentaro\Welcora\uninstall.exe' /S
wineserver -w
for _ in $(seq 1 50); do # the uninstaller finishes from a copy of itself
    [ -f "$folder/welcora.exe" ] || [ -f "$folder/welcora-ini.exe" ] || [ -f "$folder/uninstall.exe" ] || break
    sleep 0.1
done
[ ! -f "$folder/welcora.exe" ] || fail "welcora.exe is still there after the uninstaller"
[ ! -f "$folder/welcora-ini.exe" ] || fail "welcora-ini.exe is still there after the uninstaller"
[ ! -f "$folder/uninstall.exe" ] || fail "the uninstaller is still there"
[ ! -f "$shortcut" ] || fail "the Start-menu shortcut is still there"
[ -f "$folder/kovrapost.exe" ] || fail "the uninstaller removed the sender"

# The zip, for those who want no installer.
python3 - "$zip" "$build/bin" <<'PY' || fail "the zip does not hold exactly welcora.exe and welcora-ini.exe"
import os, sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
names = ["welcora.exe", "welcora-ini.exe"]
assert archive.namelist() == names, archive.namelist()
for name in names:
    assert archive.read(name) == open(os.path.join(sys.argv[2], name), "rb").read(), name
PY
echo "PASS: installed silently where chosen (welcora-ini.exe working beside it), refused while running, installed again over that folder, uninstalled (the sender kept); the zip holds welcora.exe and welcora-ini.exe"
