#!/usr/bin/env bash
# Builds the Debian packages in the project's folder: zanbolo_<version>_<arch>.deb (the game,
# its story, desktop entry, icons, metainfo and manual page) and zanbolo-tools_<version>_<arch>.deb
# (the author tools and their pages). The programs are built for /usr with Debian's build
# flags, installed into a staging tree and packed by CPack's DEB generator, with their library
# dependencies found by dpkg-shlibdeps. lintian then checks both packages: an error or a
# warning fails the script.
#   scripts/package.sh [--no-lintian]
# The packages are reproducible: the same commit gives the same bytes in any folder at any
# time. Every date in them is SOURCE_DATE_EPOCH (from the environment, else the last commit's
# time, else the changelog's date), the build's folder is mapped out of the programs, and the
# archives hold their files in a fixed order with fixed owners and modes.
set -euo pipefail
cd "$(dirname "$0")/.."
lintian=yes
case "${1:-}" in
  "") ;;
  --no-lintian) lintian=no ;;
  *) echo "usage: $0 [--no-lintian]" >&2; exit 2 ;;
esac
scripts/install-deps.sh --package
build=build/package
# CPack's archiver converts file names through the locale; in the C locale the story's
# Japanese picture names cannot be stored.
export LC_ALL=C.UTF-8
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null ||
                      dpkg-parsechangelog -l packaging/changelog -STimestamp)
fi
export SOURCE_DATE_EPOCH
# Files the staging install creates get the same modes under any umask.
umask 022
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Debian's own build flags, hardening included (the Release build's -O3 comes after them).
# They map this folder to "." in what the compiler writes (-ffile-prefix-map), so the build's
# place leaves no trace in the programs.
flags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CFLAGS=$flags CXXFLAGS=$flags LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
  cmake -S . -B "$build" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DZANBOLO_TESTS=OFF -DZANBOLO_BENCH=OFF -DCMAKE_STRIP="$PWD/packaging/strip-for-debian.sh" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
rm -f zanbolo_*.deb zanbolo-tools_*.deb
debs=()
for deb in "$build"/zanbolo_*.deb "$build"/zanbolo-tools_*.deb; do
  mv "$deb" .
  debs+=("$(basename "$deb")")
  echo "built ${debs[-1]}"
  dpkg-deb --field "${debs[-1]}" Package Version Architecture Section Depends
done
[ "$lintian" = yes ] || exit 0
# Informational remarks are shown too; only errors and warnings fail.
lintian --allow-root --display-info --fail-on error,warning --tag-display-limit 0 "${debs[@]}" ||
  { echo "lintian found errors or warnings in ${debs[*]}" >&2; exit 1; }
echo "lintian: no errors and no warnings in ${debs[*]}"
