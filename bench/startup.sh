# Sourced by bench/run-startup and bench/run-windows: starts two programs in
# turn under the X server of DISPLAY, each watched by mapwatch (the time from
# the process start to its window being mapped, and its peak memory), and
# prints the medians and ratios as a Markdown table; then, from the same
# moment of each run, the resident memory by mapping where the two differ.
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
    for run in $(seq 1 "$runs"); do
        MAPWATCH_MAPPINGS=$results/program.maps.$run "$mapwatch" "${program[@]}" >>"$results/program"
        MAPWATCH_MAPPINGS=$results/bare.maps.$run "$mapwatch" "${bare[@]}" >>"$results/bare"
    done

    summary() { # file column -> "median min max"
        cut -d' ' -f"$2" "$1" | sort -n | awk '{v[NR]=$1} END {printf "%s %s %s", v[int((NR+1)/2)], v[1], v[NR]}'
    }
    local wt wtmin wtmax bt btmin btmax wm wmmin wmmax bm bmmin bmmax
    read -r wt wtmin wtmax <<<"$(summary "$results/program" 1)"
    read -r bt btmin btmax <<<"$(summary "$results/bare" 1)"
    read -r wm wmmin wmmax <<<"$(summary "$results/program" 2)"
    read -r bm bmmin bmmax <<<"$(summary "$results/bare" 2)"
    mapping_medians "$results" program "$runs" >"$results/program.mapped"
    mapping_medians "$results" bare "$runs" >"$results/bare.mapped"
    local mapped
    mapped=$(LC_ALL=C join -t "$(printf '\t')" -a 1 -a 2 -e 0 -o 0,1.2,2.2 \
        "$results/program.mapped" "$results/bare.mapped")
    rm -rf "$results"
    echo "| program | start to window: median (min-max) | peak memory: median (min-max) |"
    echo "|---|---|---|"
    echo "| $label | $wt ms ($wtmin-$wtmax) | $wm KiB ($wmmin-$wmmax) |"
    echo "| $bare_label | $bt ms ($btmin-$btmax) | $bm KiB ($bmmin-$bmmax) |"
    echo "| ratio | $(awk "BEGIN {printf \"%.2fx\", $wt / $bt}") (goal 1.2x) | $(awk "BEGIN {printf \"%.2fx\", $wm / $bm}") (goal 1.15x) |"
    echo "($runs runs each, alternating)"
    echo
    echo "Resident memory by mapping as the peak is read, medians of the runs, where the two differ by 16 KiB or more:"
    echo
    echo "| mapping | $label | $bare_label | difference |"
    echo "|---|---|---|---|"
    printf '%s\n' "$mapped" | awk -F '\t' '
        { total1 += $2; total2 += $3; d = $2 - $3
          if (d >= 16 || d <= -16) printf "%d\t| %s | %d KiB | %d KiB | %+d KiB |\n", d, $1, $2, $3, d }
        END { printf "-1000000000\t| all | %d KiB | %d KiB | %+d KiB |\n", total1, total2, total1 - total2 }' |
        sort -t "$(printf '\t')" -k1,1nr | cut -f2-
}

# The median resident KiB of each mapping over the runs (a run without it
# counts as 0), as "name<TAB>KiB" lines sorted by name, for join.
#   mapping_medians RESULTS PREFIX RUNS
mapping_medians() {
    local tab
    tab=$(printf '\t')
    cat "$1/$2".maps.* | awk '{ kib = $1; $1 = ""; print substr($0, 2) "\t" kib }' |
        LC_ALL=C sort -t "$tab" -k1,1 -k2,2n |
        awk -F '\t' -v runs="$3" '
            function flush() {
                if (name == "") return
                k = int((runs + 1) / 2); missing = runs - n
                print name "\t" (k <= missing ? 0 : v[k - missing])
            }
            $1 != name { flush(); name = $1; n = 0 }
            { v[++n] = $2 }
            END { flush() }' |
        LC_ALL=C sort -t "$tab" -k1,1
}
