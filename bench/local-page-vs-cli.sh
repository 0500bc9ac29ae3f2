#!/usr/bin/env bash
# Times the Local flash page showing a generated cache of 20,000 non-empty movies (2,000 folders, 100,000
# files) against `corvelle-cli cache` on the same folder, in one run, and times paging through the list.
# Usage: bench/local-page-vs-cli.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
for program in local_page_bench corvelle-cli; do
    [ -x "$build/bin/$program" ] || { echo "no $build/bin/$program: build first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/corvelle-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
# One movie in ten is empty and not listed: 22,222 movies give 20,000 rows.
python3 bench/make-cache-tree.py "$work/cache" 2000 100000 22222
QT_QPA_PLATFORM=offscreen "$build/bin/local_page_bench" "$work/cache" "$build/bin/corvelle-cli" "$runs" 2>/dev/null
