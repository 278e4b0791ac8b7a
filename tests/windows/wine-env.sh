# Sourced by whatever runs a Windows program of the build under Wine.
#   use_wine_prefix PREFIX
# Runs Wine in that prefix (made on first use by wine-prefix: stops the
# script when it cannot be made), quiet, without the .NET and HTML engines it
# would offer to download, and with the caller's QT_* variables handed over
# as WINEQT_*, which Wine gives the program as QT_* (it drops QT_* itself).

use_wine_prefix() {
    export WINEPREFIX=$1
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
    "$(dirname "${BASH_SOURCE[0]}")/wine-prefix" "$WINEPREFIX" ||
        { echo "FAIL: the Wine prefix $WINEPREFIX could not be made" >&2; exit 1; }
    local name
    while IFS= read -r name; do
        export "WINE$name=${!name}"
    done < <(compgen -e | grep '^QT_' || true)
}
