# Sourced by every script that drives a window through the X server
# (xdotool): the end-to-end tests on Linux and under Wine, the installer
# check, the screenshots.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Prints the id of a visible window with exactly this title once one shows,
# or nothing after the given tries (a tenth of a second each). With a pid,
# only that program's windows count, and its end stops the wait.
find_window() { # title [tries] [pid]
    local found= pid=${3:-}
    for _ in $(seq 1 "${2:-300}"); do
        if [ -n "$pid" ]; then
            kill -0 "$pid" 2>/dev/null || return 0
            found=$(xdotool search --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | head -n 1 || true)
        else
            found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        fi
        [ -n "$found" ] && break
        sleep 0.1
    done
    echo "$found"
}

# Waits, at most the given tries, until no visible window has this title.
wait_window_gone() { # title [tries]
    for _ in $(seq 1 "${2:-50}"); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
}

# Waits for a program to end by itself; fails after the given tries.
wait_program_gone() { # pid what [tries]
    for _ in $(seq 1 "${3:-100}"); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    fail "$2 did not end"
}

# Waits for a program to end after a key that ends it, and says how long it
# took; fails when that is over the given milliseconds (or it has not ended
# ten times that long after).
ended_within() { # pid started-ns milliseconds what
    while kill -0 "$1" 2>/dev/null; do
        [ $(($(date +%s%N) - $2)) -lt $(($3 * 10000000)) ] || fail "$4 was still running $(($3 * 10)) ms after Exit"
        sleep 0.02
    done
    local took=$((($(date +%s%N) - $2) / 1000000))
    [ "$took" -le "$3" ] || fail "$4 ended ${took} ms after Exit, not within $3 ms"
    echo "$4 ended ${took} ms after Exit"
}

# Waits, at most the given tries (a tenth of a second each), until a log
# says this.
log_says() { # file text [tries]
    for _ in $(seq 1 "${3:-100}"); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
