#!/bin/sh
# Draws resources/UTMzones.png again from Natural Earth's 1:50m land and
# country boundaries, fetched as TopoJSON in the npm package world-atlas.
# Needs npm, CMake, a C++20 compiler and Qt 6 (Gui); the network only for npm.
set -eu

tools=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$tools")
# The version pins the data (Natural Earth 4.1.0), so the picture redraws the same.
package=world-atlas@2.0.2

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT INT TERM

echo "Fetching $package ..."
(cd "$data" && npm pack --silent "$package" >/dev/null)
tar -xzf "$data"/world-atlas-*.tgz -C "$data"

echo "Building the zone map tool ..."
cmake -S "$tools/zonemap" -B "$root/build/zonemap" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/zonemap" >/dev/null

mkdir -p "$root/resources"
"$root/build/zonemap/zonemap" "$data/package/land-50m.json" \
    "$data/package/countries-50m.json" "$root/resources/UTMzones.png"
echo "Wrote $root/resources/UTMzones.png"
