#!/bin/sh
# Installs a build tree into a scratch prefix, as make install does, checks
# that everything the package holds is there and runs both programs from it
# without a display.
#   check_install.sh <build folder> <source folder>
set -u
build=$1
source=$2
id=io.github.korvane.Korvane
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

prefix="$scratch/prefix"
if ! cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi

for f in bin/korvane bin/korvane-convert; do
    [ -x "$prefix/$f" ] || fail "$f missing or not executable"
done
for f in share/applications/$id.desktop share/icons/hicolor/scalable/apps/$id.svg \
         share/metainfo/$id.metainfo.xml share/man/man1/korvane.1 share/man/man1/korvane-convert.1 \
         share/korvane/korvane-guide.html; do
    [ -s "$prefix/$f" ] || fail "$f missing"
done
for picture in "$source"/docs/*.png; do
    cmp -s "$picture" "$prefix/share/korvane/docs/$(basename "$picture")" \
        || fail "the guide's picture docs/$(basename "$picture") missing or differs"
done
if [ -f "$source/resources/UTMzones.png" ]; then
    cmp -s "$source/resources/UTMzones.png" "$prefix/share/korvane/UTMzones.png" \
        || fail "share/korvane/UTMzones.png missing or differs"
fi
grep -q 'id="converting-from-the-command-line"' "$prefix/share/korvane/korvane-guide.html" \
    || fail "the guide has no anchor for its contents' links"
if command -v man >/dev/null; then
    for page in korvane korvane-convert; do
        warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$page.1: $warnings"
    done
fi

# Both programs run from the prefix, from another folder, with no display.
run() { (cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"); }
version=$(run "$prefix/bin/korvane" --version 2>&1)
[ "$version" = "Korvane $(sed -n 's/^project(Korvane VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")" ] \
    || fail "korvane --version said: $version"
run "$prefix/bin/korvane" --help 2>&1 | head -1 | grep -q '^Usage: korvane ' || fail "korvane --help"
converted=$(printf 'Longitude\tLatitude\n-70\t-33\n' | run "$prefix/bin/korvane-convert" --output=utm)
expected=$(printf 'UTM Zone\tEastings\tNorthings\n-19\t406582.221792\t6348269.02589')
[ "$converted" = "$expected" ] || fail "korvane-convert from the prefix gave: $converted"
run "$prefix/bin/korvane-convert" --version | grep -q '^korvane-convert (Korvane) ' || fail "korvane-convert --version"

[ $failed = 0 ] || exit 1
echo "installed tree complete"
