#!/usr/bin/env bash
# Drives `gravelkin --review` in a terminal of tmux, as a user would: keys sent with
# send-keys, the screen read back with capture-pane (polled until the expected text shows,
# never after a fixed sleep), then the files, the journal and --undo checked.
#
#   review_in_terminal.sh GRAVELKIN PART
# PART: keys (the fixed key sequence y n a d g u e q over 5 files and 20 changes, with a
# scripted editor), prompts (TERM=dumb, with -o), refusals (Ctrl-C, a file changed since the
# search, no terminal), group (1,000 changes in 200 files, 900 identical, with --group),
# streaming (the review starts while the search goes on), many (10,000 changes stepped
# through one key each).
# Skipped (exit 77) when tmux is missing.
set -euo pipefail
program=$(realpath "$1")
part=$2
command -v tmux >/dev/null || { echo "skipped: tmux is not installed"; exit 77; }
export LC_ALL=C.UTF-8

work=$(mktemp -d)
# Each run gets a tmux server of its own: a new server never meets one still going away.
runs=0
socket=gk_review33_$$_0
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
unset VISUAL
mkdir -p "$HOME" "$work/run"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Starts gravelkin with the given arguments in a new 160x40 terminal, in $work/run, with
# TERM as given ($term_for_run, tmux's own by default); its exit status lands in
# $work/status once it ends.
start() {
    rm -f "$work/status"
    {
        echo 'cd "$1"; shift'
        echo '"$@"; echo $? > "'"$work/status"'"'
        echo 'exec sleep 600'
    } > "$work/run.sh"
    tm kill-server 2>/dev/null || true
    runs=$((runs + 1))
    socket=gk_review33_$$_$runs
    tm new-session -d -s review -x 160 -y 40 \
        env ${term_for_run:+TERM=$term_for_run} EDITOR="$work/editor.sh" EDITOR_LOG="$work/editor.log" \
        HOME="$HOME" XDG_STATE_HOME="$XDG_STATE_HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" \
        bash "$work/run.sh" "$work/run" "$program" "$@"
}
screen() { tm capture-pane -p -t review -S -200; }
keys() { tm send-keys -t review -l "$@"; }

# Waits until the screen shows TEXT (fixed string); SECONDS (30 unless given) at most.
wait_for() {
    local text=$1 seconds=${2:-30} tries
    for ((tries = 0; tries < seconds * 20; ++tries)); do
        screen | grep -qF -- "$text" && return 0
        sleep 0.05
    done
    fail "the screen never showed '$text'; it shows:"
    screen | sed '/^$/d; s/^/    | /' >&2
    return 1
}
# Waits until the program has ended; prints its exit status.
wait_end() {
    local tries
    for ((tries = 0; tries < 600; ++tries)); do
        [[ -s $work/status ]] && { cat "$work/status"; return 0; }
        sleep 0.05
    done
    fail "the review never ended; the screen shows:"
    screen | sed '/^$/d; s/^/    | /' >&2
    echo none
}

# Five files of four changes each: every "catN" becomes "dog".
make_tree() {
    local tree=$work/run/tree name numbers
    rm -rf "$tree" "$work/pristine"
    mkdir -p "$tree"
    for name in a b c d e; do
        case $name in
        a | b) numbers="1 2 3 4" ;;
        c) numbers="1 5 6 7" ;;
        d) numbers="1 2 8 9" ;;
        e) numbers="1 3 3 9" ;;
        esac
        set -- $numbers
        printf 'file %s\ncat%s item 1\ncat%s item 2\nplain line\ncat%s item 3\ncat%s item 4\nend\n' \
            "$name" "$@" > "$tree/$name.txt"
    done
    cp -a "$tree" "$work/pristine"
}
# The scripted editor: notes how it was called and adds " cat5" to the end of that line.
cat > "$work/editor.sh" <<'EDITOR'
#!/bin/sh
echo "$@" >> "$EDITOR_LOG"
sed -i "${1#+}s/\$/ cat5/" "$2"
EDITOR
chmod +x "$work/editor.sh"

jobs_listed() { "$program" --list-undo 2>/dev/null | grep -c . || true; }

part_keys() {
    make_tree
    start --review -e 'cat\d' -r dog tree
    wait_for "change 1 of 20, file 1 of 5" || return
    screen | grep -qF "tree/a.txt:2" || fail "the first change's file and line are not shown"
    # The changed characters are marked on their own: the old ones on red, the new ones on
    # green, the rest of the line not.
    local coloured
    coloured=$(tm capture-pane -p -e -t review)
    grep -qP '^(\e\[[0-9;]*m)*-     2  (\e\[[0-9;]*m)*\e\[[0-9;]*41mcat1(\e\[[0-9;]*m)+ item 1' <<<"$coloured" ||
        fail "the old text is not on red on its own: $(grep -a 'item 1' <<<"$coloured" | head -2 | cat -v)"
    grep -qP '^(\e\[[0-9;]*m)*\+     2  (\e\[[0-9;]*m)*\e\[[0-9;]*42mdog(\e\[[0-9;]*m)+ item 1' <<<"$coloured" ||
        fail "the new text is not on green on its own: $(grep -a 'item 1' <<<"$coloured" | head -2 | cat -v)"

    keys y; wait_for "accepted 1, skipped 0" && wait_for "change 2 of 20, file 1 of 5"
    keys n; wait_for "accepted 1, skipped 1" && wait_for "change 3 of 20, file 1 of 5"
    keys a; wait_for "accepted 3, skipped 1" && wait_for "change 5 of 20, file 2 of 5"
    keys d; wait_for "accepted 3, skipped 5" && wait_for "change 9 of 20, file 3 of 5"
    # g: cat1 in c, d and e (a's was accepted, b's skipped already).
    keys g; wait_for "accepted 6, skipped 5" && wait_for "change 10 of 20, file 3 of 5"
    keys u; wait_for "accepted 3, skipped 5" && wait_for "change 9 of 20, file 3 of 5"
    # The editor adds a change to c.txt; the file is searched again and shown at once.
    keys e; wait_for "change 9 of 21, file 3 of 5" && wait_for "tree/c.txt:2"
    [[ $(cat "$work/editor.log" 2>/dev/null) == "+2 $work/run/tree/c.txt" ]] ||
        fail "the editor was called as '$(cat "$work/editor.log" 2>/dev/null)'"
    keys q; wait_for "Write the 3 accepted changes in 1 file now?"
    keys y
    local status
    status=$(wait_end)
    [[ $status == 0 ]] || fail "the review ended with status $status"

    # a.txt: its first, third and fourth change; c.txt: the editor's line only.
    printf 'file a\ndog item 1\ncat2 item 2\nplain line\ndog item 3\ndog item 4\nend\n' |
        cmp -s - "$work/run/tree/a.txt" || fail "a.txt is not as reviewed: $(cat "$work/run/tree/a.txt")"
    sed '2s/$/ cat5/' "$work/pristine/c.txt" | cmp -s - "$work/run/tree/c.txt" || fail "c.txt is not as edited"
    for name in b d e; do
        cmp -s "$work/pristine/$name.txt" "$work/run/tree/$name.txt" || fail "$name.txt changed, nothing was accepted in it"
    done

    # The journal holds a.txt alone, and --undo puts it back.
    local manifest
    manifest=$(find "$XDG_STATE_HOME/gravelkin/undo" -name manifest)
    [[ $(grep -c '^file ' "$manifest") == 1 ]] && grep -q "^file 1 .* $work/run/tree/a.txt\$" "$manifest" ||
        fail "the journal does not list a.txt alone: $(cat "$manifest")"
    "$program" -q --undo >/dev/null 2>&1 || fail "--undo failed"
    cmp -s "$work/pristine/a.txt" "$work/run/tree/a.txt" || fail "--undo did not restore a.txt"
    sed '2s/$/ cat5/' "$work/pristine/c.txt" | cmp -s - "$work/run/tree/c.txt" || fail "--undo touched c.txt"
}

part_prompts() {
    # TERM=dumb: each change printed with its old and new text marked, the answers read as
    # lines; -o writes copies and leaves the inputs alone.
    make_tree
    term_for_run=dumb start --review -o out -e 'cat\d' -r dog tree
    wait_for "change 1 of 20, file 1 of 5" || return
    wait_for "-     2  [-cat1-] item 1" && wait_for "+     2  {+dog+} item 1"
    wait_for "Accept this change [y,n,a,d,g,u,e,q,?]?"
    keys '?'; tm send-keys -t review Enter
    wait_for "g  accept every change identical to this one"
    keys x; tm send-keys -t review Enter
    keys a; tm send-keys -t review Enter
    wait_for "change 5 of 20, file 2 of 5"
    keys q; tm send-keys -t review Enter
    wait_for "Write the 4 accepted changes in 1 file now?"
    keys y; tm send-keys -t review Enter
    local status
    status=$(wait_end)
    [[ $status == 0 ]] || fail "the review ended with status $status"
    sed 's/cat[0-9]/dog/' "$work/pristine/a.txt" | cmp -s - "$work/run/out/tree/a.txt" ||
        fail "out/tree/a.txt is not wholly changed"
    [[ $(find "$work/run/out" -type f | wc -l) == 1 ]] || fail "-o wrote more than a.txt: $(find "$work/run/out" -type f)"
    diff -r "$work/pristine" "$work/run/tree" >/dev/null || fail "the review with -o wrote over its inputs"
    [[ $(jobs_listed) == 0 ]] || fail "the review with -o kept a journal"
}

part_refusals() {
    # Ctrl-C: nothing written, no journal kept.
    make_tree
    start --review -e 'cat\d' -r dog tree
    wait_for "change 1 of 20" || return
    keys a; wait_for "accepted 4"
    tm send-keys -t review C-c
    local status
    status=$(wait_end)
    [[ $status == 130 ]] || fail "Ctrl-C ended the review with status $status"
    diff -r "$work/pristine" "$work/run/tree" >/dev/null || fail "Ctrl-C wrote files"
    [[ $(jobs_listed) == 0 ]] || fail "Ctrl-C left a journal"

    # A file changed after it was searched: the screen still shows what was searched (it
    # never reads the file again), and writing refuses the file.
    make_tree
    start --review -e 'cat\d' -r dog tree
    wait_for "change 1 of 20" || return
    sed -i 's/item/ITEM/' "$work/run/tree/a.txt"
    keys y; wait_for "change 2 of 20" && wait_for "cat2 item 2"
    keys a; wait_for "change 5 of 20"
    keys q; wait_for "Write the 4 accepted changes in 1 file now?"
    keys y
    status=$(wait_end)
    [[ $status == 2 ]] || fail "writing over a changed file ended with status $status"
    screen | grep -qF "changed since search" || fail "the refusal is not reported"
    sed 's/item/ITEM/' "$work/pristine/a.txt" | cmp -s - "$work/run/tree/a.txt" || fail "the changed a.txt was written over"

    # Without a terminal to ask on: a usage error, unless --yes accepts every change.
    make_tree
    (cd "$work/run" && "$program" --review -e 'cat\d' -r dog tree </dev/null >/dev/null 2>"$work/err") &&
        fail "--review without a terminal succeeded"
    (cd "$work/run" && "$program" --review -e 'cat\d' -r dog tree </dev/null >/dev/null 2>&1) || status=$?
    [[ $status == 2 ]] || fail "--review without a terminal ended with status $status"
    grep -qF "standard input is not a terminal" "$work/err" || fail "the usage error says: $(cat "$work/err")"
    diff -r "$work/pristine" "$work/run/tree" >/dev/null || fail "--review without a terminal wrote files"
    (cd "$work/run" && "$program" -q --review --yes -e 'cat\d' -r dog tree </dev/null) || fail "--review --yes failed"
    for name in a b c d e; do
        sed 's/cat[0-9]/dog/' "$work/pristine/$name.txt" | cmp -s - "$work/run/tree/$name.txt" ||
            fail "--review --yes did not write every change of $name.txt"
    done
}

part_group() {
    # 200 files: ten with ten different changes each, 190 with 900 identical changes.
    local tree=$work/run/tree k j
    rm -rf "$tree" && mkdir -p "$tree"
    for ((k = 0; k < 10; ++k)); do
        for ((j = 0; j < 10; ++j)); do echo "value cat$((100 + 10 * k + j)) here"; done > "$tree/a$k.txt"
    done
    for ((k = 0; k < 190; ++k)); do
        for ((j = 0; j < (k < 140 ? 5 : 4); ++j)); do echo "a line with cat7 in it"; done > "$tree/b$(printf %03d $k).txt"
    done
    cp -a "$tree" "$work/pristine"
    start --review --group -e 'cat\d+' -r dog tree
    wait_for "change 1 of 101, file 1 of 200" || return
    # Ten keys for the files of different changes, one for the 900, one to write: 12.
    local pressed=0
    for ((k = 1; k <= 10; ++k)); do
        keys a; pressed=$((pressed + 1))
        if ((k < 10)); then wait_for "file $((k + 1)) of 200" || return; fi
    done
    wait_for "(900 identical)" || return
    keys y; pressed=$((pressed + 1))
    wait_for "Write the 1000 accepted changes in 200 files?" || return
    keys y; pressed=$((pressed + 1))
    local status
    status=$(wait_end)
    [[ $status == 0 ]] || fail "the grouped review ended with status $status"
    ((pressed <= 15)) || fail "the review took $pressed keys"
    local name
    for name in "$work/pristine"/*; do
        sed -E 's/cat[0-9]+/dog/' "$name" | cmp -s - "$tree/${name##*/}" || fail "${name##*/} is not wholly changed"
    done
}

part_streaming() {
    # The first file's change is asked about while the second file, 1 GiB (mostly a hole),
    # is still being searched; stopping the review then stops the search, and only what
    # was accepted is written.
    local tree=$work/run/tree
    mkdir -p "$tree"
    printf 'cat1 first\n' > "$tree/a.txt"
    { printf 'text start cat2\n'; head -c 60000 /dev/zero | tr '\0' x; echo; } > "$tree/b.txt"
    truncate -s 1G "$tree/b.txt"
    start --review -e 'cat\d' -r dog tree
    wait_for "change 1 of 1, file 1 of 1 (searching...)" || return
    keys y; wait_for "accepted 1, skipped 0"
    keys q; wait_for "Write the 1 accepted change in 1 file now?"
    keys y
    local status
    status=$(wait_end)
    [[ $status == 0 ]] || fail "the review ended with status $status"
    [[ $(cat "$tree/a.txt") == "dog first" ]] || fail "a.txt is not written"
    head -c 15 "$tree/b.txt" | grep -qF cat2 || fail "b.txt was written, never reviewed"
}

part_many() {
    # 10,000 changes in one file, each answered with its own key.
    local tree=$work/run/tree
    mkdir -p "$tree"
    for ((k = 0; k < 10000; ++k)); do echo "line $k cat$((k % 10))"; done > "$tree/a.txt"
    start --review -e 'cat\d' -r dog tree
    wait_for "change 1 of 10000, file 1 of 1" || return
    local yes
    yes=$(printf 'y%.0s' $(seq 1000))
    for ((k = 0; k < 10; ++k)); do keys "$yes"; done
    # Ten thousand keys take their time to be read, more so in a sanitized build.
    wait_for "Write the 10000 accepted changes in 1 file?" 150 || return
    keys y
    local status
    status=$(wait_end)
    [[ $status == 0 ]] || fail "the review ended with status $status"
    grep -q cat "$tree/a.txt" && fail "a change was left out"
    [[ $(grep -c dog "$tree/a.txt") == 10000 ]] || fail "not every change was written"
}

"part_$part"
((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "review $part: ok"
