#!/usr/bin/env bash
# welcora-ini.exe run by a standard user under Wine (another Unix user,
# through setpriv), against a Zentaro.ini in a folder that user may not
# write, as in Program Files:
# - the file may be written: it is rewritten in place after a backup copy,
#   keeping its owner and mode, and the copy is gone afterwards;
# - the file may not be written, or is missing: refused, saying that only
#   administrators may change it and how to start Welcora as one; nothing
#   changes.
# Needs root to play the other user (skipped otherwise).
#   standard_user.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../support/ui.sh"
[ "$(id -u)" -eq 0 ] || { echo "SKIP: playing a standard user needs root"; exit 77; }
user=65534

# The user's own Wine prefix (Wine uses only a prefix its user owns), made once.
home=$build/standard-user
mkdir -p "$home"
chown "$user:$user" "$home"
chmod 700 "$home"
cp "$build/bin/welcora-ini.exe" "$home/"
chown "$user:$user" "$home/welcora-ini.exe"
as_user() {
    setpriv --reuid=$user --regid=$user --clear-groups -- \
        env HOME="$home" WINEPREFIX="$home/wine-prefix" WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d" LANG=C.UTF-8 "$@"
}
as_user "$here/wine-prefix" "$home/wine-prefix" || fail "no Wine prefix for the standard user"

# Zentaro's folder: root's, closed to others for writing.
zentaro=$(mktemp -d /tmp/welcora-zentaro.XXXXXX)
trap 'as_user wineserver -k 2>/dev/null || true; rm -rf "$zentaro"' EXIT
chmod 755 "$zentaro"
ini=$zentaro/Zentaro.ini
windows_ini="Z:${ini//\//\\}"
backups=$home/wine-prefix/drive_c/users/nobody/AppData/Local/Welcora/backups
old=$home/old.ini
new=$home/new.ini
printf '[ODBC]\r\nUserDBDatasource=zen\r\n[Options]\r\nAccountingScript=old\r\n' >"$old"
printf '[ODBC]\r\nUserDBDatasource=zen\r\n[Options]\r\nAccountingScript=new\r\n' >"$new"

# Runs welcora-ini.exe set as the user; its exit code, and what it said in $said.
set_script() {
    local status=0
    as_user wine "$home/welcora-ini.exe" set "$windows_ini" Options AccountingScript new \
        >"$home/said" 2>&1 || status=$?
    said=$(tr -d '\r' <"$home/said")
    return $status
}

# The file may be written, the folder not.
cp "$old" "$ini"
chmod 666 "$ini"
set_script || fail "a file the user may write was refused: $said"
cmp -s "$ini" "$new" || fail "the file was not rewritten: $(cat "$ini")"
[ "$(stat -c '%a %u' "$ini")" = "666 0" ] || fail "the file's mode or owner changed: $(stat -c '%a %u' "$ini")"
[ "$(ls -A "$zentaro")" = Zentaro.ini ] || fail "something was left beside the file: $(ls -A "$zentaro")"
[ -z "$(ls -A "$backups" 2>/dev/null)" ] || fail "the backup copy was left: $(ls -A "$backups")"
echo "PASS: a file the standard user may write, in a folder it may not, was rewritten in place"

# Neither the file nor the folder may be written.
cp "$old" "$ini"
chmod 644 "$ini"
if set_script; then fail "a file only root may write was written"; fi
[[ $said == *"Windows lets only administrators change it"*"Run as administrator"* ]] ||
    fail "the refusal does not say who may change the file: $said"
cmp -s "$ini" "$old" || fail "a refused write changed the file"
echo "PASS: refused in words: $said"

# The file is missing, and the folder refuses a new one.
rm "$ini"
if set_script; then fail "a file was made in a folder only root may write"; fi
[[ $said == *"Run as administrator"* ]] || fail "the refusal does not say who may make the file: $said"
[ -z "$(ls -A "$zentaro")" ] || fail "something was left in the folder: $(ls -A "$zentaro")"
echo "PASS: a new file in that folder refused in words"
