#!/usr/bin/env bash
# Builds the Debian package zanbolo_<version>_<arch>.deb in the project's folder: the game
# built for /usr, installed into a staging tree and packed by CPack's DEB generator, with its
# library dependencies found by dpkg-shlibdeps. lintian then checks it when it is installed
# (scripts/install-deps.sh --test installs it); an error from lintian fails the script.
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/package
# CPack's archiver converts file names through the locale; in the C locale the story's
# Japanese picture names cannot be stored.
export LC_ALL=C.UTF-8
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Debian's own build flags, hardening included (the Release build's -O3 comes after them).
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
  cmake -S . -B "$build" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DZANBOLO_TESTS=OFF -DZANBOLO_BENCH=OFF >/dev/null
cmake --build "$build" -j 8 >/dev/null
rm -f "$build"/zanbolo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/zanbolo_*.deb)
mv "$deb" .
deb=$(basename "$deb")
echo "built $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends
if command -v lintian >/dev/null 2>&1; then
  lintian --allow-root --tag-display-limit 0 "$deb" || { echo "lintian found errors in $deb" >&2; exit 1; }
  echo "lintian: no errors"
fi
