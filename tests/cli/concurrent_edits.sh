#!/usr/bin/env bash
# Edits made by others while `gravelkin -i` replaces files, counted as they are lost.
#
#   concurrent_edits.sh GRAVELKIN runs [FILES]
#     Two in-place runs over the same tree of FILES files (default 1000) at once, each
#     replacing a different word. Fails when a file either run reported "Done" no longer
#     holds that run's edit, or when a temporary file is left.
#   concurrent_edits.sh GRAVELKIN logger [ROUNDS] [PAUSE]
#     A logger appends a numbered line to one file every PAUSE seconds (default 0.003) while an
#     in-place run replaces a word in it; counts the logger's lines missing afterwards,
#     and those missing in rounds the run reported "Done". Prints figures only.
set -euo pipefail
program=$1
mode=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config XDG_STATE_HOME=$root/home/.local/state
mkdir -p "$HOME"

# Lines of a report whose status is Done, as the path written.
written_paths() { awk -F '\t' '$1 == "Done" { print $3 }' "$1"; }

# Counts the files `report` says were written that lack `word`.
lost_edits() {
    local lost
    lost=$(written_paths "$1" | tr '\n' '\0' | xargs -0 -r grep -L -- "$2" || true)
    [[ -n $lost ]] && echo "lost $2 in: $lost" >&2
    grep -c . <<< "$lost" || true
}

concurrent_runs() {
    local files=${1:-1000} k
    for ((k = 0; k < 25; ++k)); do mkdir -p "$root/tree/d$k"; done
    for ((k = 0; k < files; ++k)); do
        printf 'alpha %d beta\n' "$k" > "$root/tree/d$((k % 25))/f$k.txt"
    done
    "$program" -q -v -i -f alpha -r ALPHA "$root/tree" > "$root/one" & local first=$!
    "$program" -q -v -i -f beta -r BETA "$root/tree" > "$root/two" & local second=$!
    # Files the other run replaced first fail "changed since search": exit status 2.
    wait "$first" || true
    wait "$second" || true

    local done_one done_two lost_one lost_two left
    done_one=$(written_paths "$root/one" | wc -l)
    done_two=$(written_paths "$root/two" | wc -l)
    lost_one=$(lost_edits "$root/one" ALPHA)
    lost_two=$(lost_edits "$root/two" BETA)
    left=$(find "$root/tree" -name '.gravelkin-*' | wc -l)
    echo "files $files; Done: $done_one + $done_two; lost edits reported Done: $((lost_one + lost_two)); temporary files left: $left"
    [[ $((done_one + done_two)) -gt 0 && $lost_one -eq 0 && $lost_two -eq 0 && $left -eq 0 ]]
}

logger_rounds() {
    local rounds=${1:-10} pause=${2:-0.003} round total_lost=0 lost_done=0 done_rounds=0
    for ((round = 0; round < rounds; ++round)); do
        local file=$root/log$round.txt
        head -c 100000 /dev/zero | tr '\0' 'x' > "$file"
        printf '\nalpha\n' >> "$file"
        (
            line=0
            while [[ ! -e $root/stop$round ]]; do
                line=$((line + 1))
                echo "logged $line" >> "$file"
                sleep "$pause"
            done
            echo "$line" > "$root/count$round"
        ) &
        local logger=$!
        sleep 0.02
        local status
        status=$("$program" -q -v -i -f alpha -r ALPHA "$file") || true
        echo "round $round: ${status//$'\t'/ }" | sed "s|$root/||g" >&2
        status=${status%%$'\t'*}
        sleep 0.02
        touch "$root/stop$round"
        wait "$logger"
        local count missing=0 n
        count=$(cat "$root/count$round")
        for ((n = 1; n <= count; ++n)); do
            grep -qx "logged $n" "$file" || missing=$((missing + 1))
        done
        total_lost=$((total_lost + missing))
        if [[ $status == Done ]]; then
            done_rounds=$((done_rounds + 1))
            lost_done=$((lost_done + missing))
        fi
    done
    echo "rounds $rounds, a line every $pause s; Done in $done_rounds; lines lost: $total_lost, of them in rounds reported Done: $lost_done"
}

case $mode in
runs) concurrent_runs "${3:-1000}" ;;
logger) logger_rounds "${3:-10}" "${4:-0.003}" ;;
*) echo "unknown mode $mode" >&2; exit 2 ;;
esac
