#!/usr/bin/env bash
# Times `corvelle-cli cache DIR` against the find command that lists the same files, on a generated cache of
# 2,000 folders and 100,000 files, 20,000 of them movies. Both run warm, alternately, REPS times; it
# prints the median and the best run of each, the system calls of one run of each (when strace is there),
# and the peak memory of `corvelle-cli cache` on this tree and on one with five times the movies.
# Usage: bench/cache-vs-find.sh [BUILD_DIR] [REPS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
reps=${2:-15}
cli="$build/bin/corvelle-cli"
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/corvelle-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 bench/make-cache-tree.py "$work/cache" 2000 100000 20000

run_cli() { "$cli" cache "$work/cache" >/dev/null; }
run_find() { find "$work/cache" -mindepth 2 -type f -iname '*.swf' -size +0 -printf '%f\t%s\t%p\n' >/dev/null; }

# Both must list the same files before their times mean anything.
"$cli" cache "$work/cache" | sort >"$work/cli.txt"
find "$work/cache" -mindepth 2 -type f -iname '*.swf' -size +0 -printf '%f\t%s\t%p\n' | sort >"$work/find.txt"
cmp -s "$work/cli.txt" "$work/find.txt" || { echo "the two lists differ" >&2; diff "$work/cli.txt" "$work/find.txt" | head >&2; exit 1; }
echo "tree: $(find "$work/cache" -type d | wc -l) folders (cache folder included), $(find "$work/cache" -type f | wc -l) files, $(wc -l <"$work/cli.txt") non-empty movies listed"

now() { date +%s%N; }
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
best() { sort -n | head -1; }
run_cli; run_find  # warm the caches
: >"$work/t_cli"; : >"$work/t_find"
for _ in $(seq "$reps"); do
    start=$(now); run_cli; end=$(now); echo $(( (end - start) / 1000 )) >>"$work/t_cli"
    start=$(now); run_find; end=$(now); echo $(( (end - start) / 1000 )) >>"$work/t_find"
done
awk -v c="$(median <"$work/t_cli")" -v f="$(median <"$work/t_find")" -v cb="$(best <"$work/t_cli")" \
    -v fb="$(best <"$work/t_find")" -v n="$reps" 'BEGIN {
    printf "%d runs each          median      best\n", n
    printf "corvelle-cli cache: %7.1f ms %7.1f ms\n", c / 1000, cb / 1000
    printf "find:               %7.1f ms %7.1f ms\n", f / 1000, fb / 1000
    printf "speed cli/find:     %7.2fx  %7.2fx   (target at least 1.2x)\n", f / c, fb / cb
}'

if command -v strace >/dev/null; then
    calls() { strace -f -c -o "$work/calls" "$@" >/dev/null; awk '$NF ~ /^(openat|getdents64|newfstatat|statx|fstat|close)$/ { printf " %s %s", $NF, $4 }' "$work/calls"; }
    echo "system calls, corvelle-cli cache:$(calls "$cli" cache "$work/cache")"
    echo "system calls, find:              $(calls find "$work/cache" -mindepth 2 -type f -iname '*.swf' -size +0 -printf '%f\t%s\t%p\n')"
fi
peak() { /usr/bin/time -f %M "$cli" cache "$1" 2>&1 >/dev/null | tail -1; }
python3 bench/make-cache-tree.py "$work/large" 2000 200000 100000
echo "peak memory of corvelle-cli cache: $(peak "$work/cache") KiB with $(wc -l <"$work/cli.txt") rows," \
    "$(peak "$work/large") KiB with $("$cli" cache "$work/large" | wc -l) rows"
