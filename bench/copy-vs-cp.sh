#!/usr/bin/env bash
# Times `corvelle-cli copy` against cp on a 1 GiB file, both from a warm page cache into new files on the
# same file system, alternately, REPS times, with dirty pages written out before every run; it prints the
# median and the best run of each. Usage: bench/copy-vs-cp.sh [BUILD_DIR] [REPS] [SIZE_MIB]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
reps=${2:-5}
size_mib=${3:-1024}
cli="$build/bin/corvelle-cli"
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/corvelle-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c "$((size_mib << 20))" /dev/urandom >"$work/source.swf"
cat "$work/source.swf" >/dev/null

now() { date +%s%N; }
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
best() { sort -n | head -1; }
timed() {  # timed FILE COMMAND...: runs the command after a sync, appends its time in microseconds
    local file=$1; shift
    rm -f "$work/copy.swf"; sync
    local start end; start=$(now); "$@"; end=$(now)
    echo $(( (end - start) / 1000 )) >>"$file"
}
: >"$work/t_cli"; : >"$work/t_cp"
for _ in $(seq "$reps"); do
    timed "$work/t_cli" "$cli" copy "$work/source.swf" "$work/copy.swf"
    cmp -s "$work/source.swf" "$work/copy.swf" || { echo "the copy differs from its source" >&2; exit 1; }
    timed "$work/t_cp" cp "$work/source.swf" "$work/copy.swf"
done
awk -v c="$(median <"$work/t_cli")" -v p="$(median <"$work/t_cp")" -v cb="$(best <"$work/t_cli")" \
    -v pb="$(best <"$work/t_cp")" -v n="$reps" -v s="$size_mib" 'BEGIN {
    printf "copying %d MiB, %d runs each        median            best\n", s, n
    printf "corvelle-cli copy:  %7.0f ms %5.0f MiB/s  %7.0f ms %5.0f MiB/s\n", c / 1000, s / (c / 1e6), cb / 1000, s / (cb / 1e6)
    printf "cp:                 %7.0f ms %5.0f MiB/s  %7.0f ms %5.0f MiB/s\n", p / 1000, s / (p / 1e6), pb / 1000, s / (pb / 1e6)
    printf "speed cli/cp:       %7.2fx              %7.2fx   (target >= 0.9x)\n", p / c, pb / cb
}'
