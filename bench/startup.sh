# Sourced by bench/run-startup and bench/run-windows: starts two programs in
# turn under the X server of DISPLAY, each watched by mapwatch (the time from
# the process start to its window being mapped, and its peak memory), and
# prints the medians and ratios as a Markdown table.
#   compare_startup MAPWATCH RUNS LABEL -- PROGRAM... -- BARE_LABEL -- BARE_PROGRAM...

compare_startup() {
    local mapwatch=$1 runs=$2 label=$3 bare_label
    shift 4
    local program=() bare=()
    while [ "$1" != -- ]; do program+=("$1"); shift; done
    bare_label=$2
    shift 3
    bare=("$@")
    local results
    results=$(mktemp -d)
    # One warm-up run each (page cache, font cache), not counted.
    "$mapwatch" "${program[@]}" >/dev/null
    "$mapwatch" "${bare[@]}" >/dev/null
    for _ in $(seq 1 "$runs"); do
        "$mapwatch" "${program[@]}" >>"$results/program"
        "$mapwatch" "${bare[@]}" >>"$results/bare"
    done

    summary() { # file column -> "median min max"
        cut -d' ' -f"$2" "$1" | sort -n | awk '{v[NR]=$1} END {printf "%s %s %s", v[int((NR+1)/2)], v[1], v[NR]}'
    }
    local wt wtmin wtmax bt btmin btmax wm wmmin wmmax bm bmmin bmmax
    read -r wt wtmin wtmax <<<"$(summary "$results/program" 1)"
    read -r bt btmin btmax <<<"$(summary "$results/bare" 1)"
    read -r wm wmmin wmmax <<<"$(summary "$results/program" 2)"
    read -r bm bmmin bmmax <<<"$(summary "$results/bare" 2)"
    rm -rf "$results"
    echo "| program | start to window: median (min-max) | peak memory: median (min-max) |"
    echo "|---|---|---|"
    echo "| $label | $wt ms ($wtmin-$wtmax) | $wm KiB ($wmmin-$wmmax) |"
    echo "| $bare_label | $bt ms ($btmin-$btmax) | $bm KiB ($bmmin-$bmmax) |"
    echo "| ratio | $(awk "BEGIN {printf \"%.2fx\", $wt / $bt}") (goal 1.2x) | $(awk "BEGIN {printf \"%.2fx\", $wm / $bm}") (goal 1.15x) |"
    echo "($runs runs each, alternating)"
}
