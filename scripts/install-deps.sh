#!/usr/bin/env bash
# Installs the Debian packages Zanbolo needs, and nothing when they are all present.
#   scripts/install-deps.sh             what building and playing needs
#   scripts/install-deps.sh --package   that, plus what building the Debian packages needs
#   scripts/install-deps.sh --web       that, plus what building the web page needs (scripts/web.sh)
#   scripts/install-deps.sh --test      all that, plus what the test suite needs
# Works as root, or as a normal user through sudo.
set -euo pipefail

play_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libjpeg-dev libpng-dev
  libx11-dev libfluidsynth-dev timgm6mb-soundfont fonts-ipafont-gothic
)
# CPack's Debian generator finds the libraries' packages with dpkg-shlibdeps (dpkg-dev), which
# needs file; git gives the last commit's time that the packages' dates are set to.
package_packages=(file dpkg-dev lintian git)
test_packages=(
  clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils xclip imagemagick xfonts-base openbox
  python3 python3-pil python3-numpy fonts-symbola sox
  desktop-file-utils appstream groff-base
  chromium firefox-esr
  open-jtalk open-jtalk-mecab-naist-jdic
)
# Reading aloud's voice, hts-voice-nitech-jp-atr503-m001, is in Debian's contrib, which a
# plain Debian has not enabled: the voice's test uses a stand-in for Open JTalk without it,
# and the real program as well when the voice is installed.
# The web page: emscripten and the tools the libraries' Debian source packages are unpacked
# and built with, binaryen for the last pass over the code, the font cutter, npm for the
# synthesiser.
web_packages=(
  emscripten binaryen dpkg-dev xz-utils fonttools fontconfig python3
)
# A node installed otherwise (with its own npm) is taken as it is.
command -v npm >/dev/null 2>&1 || web_packages+=(nodejs npm)

wanted=("${play_packages[@]}")
case "${1:-}" in
  "") ;;
  --package) wanted+=("${package_packages[@]}") ;;
  --web) wanted+=("${web_packages[@]}") ;;
  --test) wanted+=("${package_packages[@]}" "${web_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [--package | --web | --test]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "error: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
# fontconfig's trigger may rebuild its caches before the last font package of the same run
# has filled its folder, leaving them stale: the first program to use fontconfig after that
# (openbox starting, the game) spends up to a second rebuilding them. Rebuilt here instead.
if command -v fc-cache >/dev/null 2>&1; then
  "${as_root[@]}" fc-cache -s
fi
