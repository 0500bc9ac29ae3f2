#!/usr/bin/env bash
# Screenshots of the Local flash page under a virtual display: the list of a cache made of the real movies in
# ../shared/testdata/movies, one movie playing after a click, the application's message box for a movie that
# vanished from the cache, and the progress of a Save All of 20,000 movies.
# Usage: bench/local-page-look.sh [BUILD_DIR] [OUT_DIR]   (needs xvfb-run and ImageMagick's import)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-/tmp/corvelle-look}
look="$build/bin/local_page_look"
movies=../shared/testdata/movies
[ -x "$look" ] || { echo "no $look: build first" >&2; exit 1; }
[ -d "$movies" ] || { echo "no $movies" >&2; exit 1; }
mkdir -p "$out"

work=$(mktemp -d "${TMPDIR:-/tmp}/corvelle-look-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The movies spread over cache folders as a browser keeps them, a few under the same name.
i=0
for movie in "$movies"/*.swf; do
    folder="$work/cache/Content.IE5/$(printf 'F%02d' $((i % 4)))"
    mkdir -p "$folder"
    cp "$movie" "$folder/"
    i=$((i + 1))
done
cp "$movies/shumway-tiger.swf" "$work/cache/Content.IE5/F01/ruffle-logo-anim.swf"
python3 bench/make-cache-tree.py "$work/big" 2000 100000 22222

# shot NAME SECONDS-BEFORE-THE-SHOT ARGUMENTS...: runs the page with the arguments and takes the screenshot.
shot() {
    local name=$1 wait=$2
    shift 2
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        "$@" 2>/dev/null &
        sleep '"$wait"'
        import -window root '"$out/$name"'.png
        wait' _ "$look" "$@"
    echo "$out/$name.png"
}
mkdir -p "$work/saved"
shot local-list 6 "$work/cache" --seconds 8
shot local-playing 14 "$work/cache" --play 4 --seconds 16
shot local-message 6 "$work/cache" --vanish 1 --seconds 8
shot local-progress 5 "$work/big" --save-all "$work/saved" --seconds 7
