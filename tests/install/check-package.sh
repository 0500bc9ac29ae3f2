#!/usr/bin/env bash
# Makes the Debian package from the build and compares it with an installation under /usr: it holds
# the same files, names its dependencies, and carries the licence notices.
#   check-package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "check-package: $*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
shopt -s nullglob
packages=("$work"/package/corvelle_"$version"_*.deb)
[ "${#packages[@]}" -eq 1 ] || fail "expected one corvelle_${version}_<arch>.deb, found: $(ls "$work/package")"
package=${packages[0]}

# What the package holds (files and links, not folders) against what an installation under /usr holds.
dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort >"$work/package.list"
DESTDIR=$work/root cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/root" && find . ! -type d | sed 's|^\.||' | sort) >"$work/install.list"
if ! diff -u "$work/install.list" "$work/package.list" >"$work/difference"; then
    cat "$work/difference" >&2
    fail "the package and the installation hold different files"
fi

field() { dpkg-deb --field "$package" "$1"; }
[ "$(field Package)" = corvelle ] || fail "the package is named $(field Package)"
[ "$(field Version)" = "$version" ] || fail "the package's version is $(field Version)"
depends=$(field Depends)
for needed in libc6 libcurl4 libssl3 libqt6core6 libqt6widgets6 libqt6webenginecore6 libqt6webenginecore6-bin \
    qt6-qpa-plugins; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "the package does not depend on $needed: $depends"
done
grep -q '^License: MIT$' <(dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/share/doc/corvelle/copyright) ||
    fail "the package's copyright names no MIT licence"

# The programs in the package are the build's, stripped.
dpkg-deb --extract "$package" "$work/extracted"
answer=$("$work/extracted/usr/bin/corvelle-cli" --version)
[ "$answer" = "corvelle-cli $version" ] || fail "the packaged corvelle-cli --version said: $answer"
if readelf --section-headers "$work/extracted/usr/bin/corvelle" | grep -q '\.symtab'; then
    fail "the packaged corvelle is not stripped"
fi

echo "check-package: $(basename "$package") holds the $(wc -l <"$work/package.list") files of the installation"
echo "check-package: Depends: $depends"
