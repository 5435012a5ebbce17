# Shared by the kill tests (sourced): a tree's checksums, the writer's hidden temporary
# files, and a run killed at a chosen moment.

# "checksum relative-path" lines of every file of a tree, sorted by path.
sums() { (cd "$1" && find . -type f -print0 | xargs -0 -r sha1sum | sort -k2); }
# The same, of the inputs only (the writer's temporary files left out).
input_sums() { sums "$1" | grep -Ev '/\.gravelkin-[0-9]+-[0-9]+\.tmp$' || true; }
# The writer's hidden temporary files below a folder.
temporaries() { find "$1" -type f -regextype posix-extended -regex '.*/\.gravelkin-[0-9]+-[0-9]+\.tmp'; }

# Runs "$@" and kills it with SIGKILL after DELAY_MS; a run that ends before is not killed.
# timeout kills only its own child, and has reaped it (every thread of it ended) before the
# checks look at what it left.
kill_after_ms() {
  local delay_ms=$1
  shift
  timeout --foreground -s KILL "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))" "$@" \
    >/dev/null 2>&1 || true
}
