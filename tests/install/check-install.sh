#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses the installed programs from another working directory:
# the installation holds what it should, and the programs find their data relative to themselves.
#   check-install.sh BUILD_DIR VERSION WITH_GUI(ON|OFF)
set -euo pipefail
build=$1 version=$2 gui=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() {
    echo "check-install: $*" >&2
    exit 1
}

expected=(
    bin/corvelle-cli
    share/man/man1/corvelle-cli.1.gz
    share/doc/corvelle/LICENSE
    share/doc/corvelle/README.md
    share/doc/corvelle/copyright
)
if [ "$gui" = ON ]; then
    expected+=(
        bin/corvelle
        share/man/man1/corvelle.1.gz
        share/applications/org.corvelle.Corvelle.desktop
        share/metainfo/org.corvelle.Corvelle.metainfo.xml
        share/icons/hicolor/scalable/apps/corvelle.svg
        share/corvelle/player/ruffle.js
        share/corvelle/player/LICENSE_MIT
        share/corvelle/player/LICENSE_APACHE
        share/corvelle/skin/normalstyle/theme.ini
        share/corvelle/skin/nightstyle/theme.ini
    )
    for size in 16 22 24 32 48 64 128 256; do
        expected+=("share/icons/hicolor/${size}x${size}/apps/corvelle.png")
    done
fi
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "$file is missing from the installation"
done
for program in corvelle-cli corvelle; do
    if [ -e "$prefix/bin/$program" ] && [ ! -x "$prefix/bin/$program" ]; then
        fail "bin/$program is not executable"
    fi
done
if [ "$gui" = ON ]; then
    # Every file a theme names lies beside it.
    for theme in "$prefix"/share/corvelle/skin/*/theme.ini; do
        while IFS= read -r image; do
            [ -f "$(dirname "$theme")/$image" ] || fail "$theme names $image, which was not installed"
        done < <(tr -d '\r' <"$theme" | grep -oiE '=[^;]*\.(png|bmp)' | cut -c2- | sort -u)
    done
    # The preview's web engine, which the program loads from the library folder once its window is up.
    module=$(find "$prefix" -path '*/corvelle/corvelle-preview.so' -type f)
    [ -n "$module" ] || fail "the preview module corvelle-preview.so is missing from the installation"
    # The program starts only far enough to answer; it needs no display for that.
    elsewhere=$work/elsewhere
    mkdir -p "$elsewhere"
    answer=$(cd "$elsewhere" && "$prefix/bin/corvelle" --version)
    grep -qx "corvelle $version" <<<"$answer" || fail "corvelle --version said: $answer"
    grep -q "^Flash player of the preview: Ruffle [0-9]" <<<"$answer" || fail "corvelle --version names no player: $answer"
fi

elsewhere=$work/elsewhere
mkdir -p "$elsewhere"
answer=$(cd "$elsewhere" && "$prefix/bin/corvelle-cli" --version)
[ "$answer" = "corvelle-cli $version" ] || fail "corvelle-cli --version said: $answer"

# A movie in a subfolder of a cache folder is listed by the installed program, run from elsewhere.
mkdir -p "$work/cache/games"
printf 'FWS\x0a\x26\x00\x00\x00\x78\x00\x05\x5f\x00\x00\x0f\xa0\x00\x00\x18\x01\x00\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' \
    >"$work/cache/games/intro.swf"
listed=$(cd "$elsewhere" && "$prefix/bin/corvelle-cli" cache "$work/cache")
expected_row=$(printf 'intro.swf\t38\t%s' "$work/cache/games/intro.swf")
[ "$listed" = "$expected_row" ] || fail "the installed corvelle-cli cache listed: $listed"

echo "check-install: the installation under $prefix holds ${#expected[@]} expected files and its programs work"
