#!/bin/sh
# Builds the Debian package of a build tree with CPack, unpacks it into a
# scratch root with dpkg -x and checks the installed tree.
#   check_package.sh <build folder> <source folder>
# Exits 77 (skipped) when all checks pass but the source tree has no zone map
# picture yet, so the package could not hold one.
set -u
build=$1
source=$2
id=io.github.korvane.Korvane
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    echo "FAIL: cpack could not build the package"
    exit 1
fi
deb=$(ls "$scratch"/out/*.deb)
echo "package: $(basename "$deb")"
root="$scratch/root"
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x"; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = korvane ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.5.1 ] || fail "version $(dpkg-deb -f "$deb" Version)"
# dpkg-shlibdeps names the Qt libraries the program links.
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6; do
    echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib"
done
# Everything under /usr, nothing else.
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -e '^\./$' -e '^\./usr/' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

for f in korvane korvane-convert; do
    [ -x "$root/usr/bin/$f" ] || fail "usr/bin/$f missing or not executable"
done
echo "$depends" | grep -q libqt6svg6 || fail "Depends lacks libqt6svg6, which draws the window icon"
for f in share/man/man1/korvane.1.gz share/man/man1/korvane-convert.1.gz share/korvane/korvane-guide.html; do
    [ -s "$root/usr/$f" ] || [ -s "$root/usr/${f%.gz}" ] || fail "usr/$f missing"
done
desktop="$root/usr/share/applications/$id.desktop"
icon="$root/usr/share/icons/hicolor/scalable/apps/$id.svg"
metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
for f in "$desktop" "$icon" "$metainfo"; do
    [ -s "$f" ] || fail "${f#$root/} missing"
done
grep -qx 'Exec=korvane %[fF]' "$desktop" || fail "desktop entry does not start korvane with a file"
grep -qx "Icon=$id" "$desktop" || fail "desktop entry names another icon"
grep -qx 'MimeType=text/plain;text/tab-separated-values;' "$desktop" || fail "desktop entry MIME types"
grep -q '<svg' "$icon" || fail "icon is not an SVG"

# The installed program starts from any folder.
version=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/korvane" --version 2>&1)
[ "$version" = "Korvane 1.5.1" ] || fail "korvane --version said: $version"

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
    echo "desktop-file-validate not installed: not run"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
else
    echo "appstreamcli not installed: not run"
fi

picture="$root/usr/share/korvane/UTMzones.png"
if [ -f "$source/resources/UTMzones.png" ]; then
    cmp -s "$source/resources/UTMzones.png" "$picture" || fail "usr/share/korvane/UTMzones.png missing or differs"
fi
[ $failed = 0 ] || exit 1
if [ ! -f "$source/resources/UTMzones.png" ]; then
    echo "resources/UTMzones.png is not in the source tree yet: picture not checked"
    exit 77
fi
echo "package tree complete"
