#!/usr/bin/env bash
# Builds the game as a web page: build/web/index.html and the files it loads.
#   scripts/web.sh         the bundled story (./dat)
#   scripts/web.sh DIR     the story in DIR/dat
# Installs what it needs from Debian's packages and npm, builds the libraries (SDL2,
# SDL2_ttf, FreeType, libjpeg-turbo from Debian's source packages) once with emscripten into
# build/web-deps/, and builds the page into build/web/ ($ZANBOLO_WEB_OUT when set). Works as
# root, or through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

story=$root
if [ $# -gt 1 ]; then
  echo "usage: $0 [DIR]" >&2
  exit 2
fi
if [ $# -eq 1 ]; then
  if [ ! -f "$1/dat/story.txt" ]; then
    echo "web.sh: ${1%/}/dat/story.txt: there is no story there (a story folder holds dat/story.txt and the files it names)" >&2
    exit 1
  fi
  story=$(cd "$1" && pwd)
fi
# The files the story names outside its dat folder, which the desktop game loads too: packed
# where the game looks for them in the page, or the build is refused, naming the story's line.
outside=$(python3 platform/web/story-files.py "$story") || exit 1

scripts/install-deps.sh --web

deps=$root/build/web-deps
prefix=$deps/prefix
out=${ZANBOLO_WEB_OUT:-$root/build/web}
mkdir -p "$out"
out=$(cd "$out" && pwd)
mkdir -p "$deps"
# Debian's emscripten finds its own node modules there; node's fetch would shadow the
# compiler's own file reads.
export NODE_PATH=/usr/share/nodejs
export EMCC_SKIP_SANITY_CHECK=1
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

step() { printf 'web.sh: %s\n' "$*"; }

# ---- Debian source packages, through an apt configuration of our own: the deb-src twin of
# every source the machine uses, with private lists and cache. The machine's apt stays as it is.
source_packages=(libsdl2 libsdl2-ttf freetype harfbuzz libjpeg-turbo)

source_dir() { find "$deps/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1; }

fetch_sources() {
  local apt=$deps/apt missing=() package file
  for package in "${source_packages[@]}"; do
    [ -n "$(source_dir "$package" 2>/dev/null)" ] || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  step "fetching the Debian source packages of ${missing[*]}"
  rm -rf "$apt"
  mkdir -p "$apt/state/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$deps/src"
  : > "$apt/state/status"
  : > "$apt/sources.list"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >> "$apt/sources.list"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$file" > "$apt/parts/$(basename "$file")"
  done
  local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
                 -o "Dir::State=$apt/state" -o "Dir::State::status=$apt/state/status"
                 -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root -o Debug::NoLocking=1)
  apt-get -q "${options[@]}" update >/dev/null
  (cd "$deps/src" && apt-get -q "${options[@]}" source "${missing[@]}" >/dev/null)
}

# Builds one CMake project into the prefix, once for each set of options.
build_library() {
  local name=$1 dir=$2; shift 2
  # Named without the clone's own folder: build/web-deps may be one cache that several
  # clones share, and a stamp naming one of them would have every other build again.
  local stamp="${dir#"$deps"/} $*"
  stamp=${stamp//"$deps"/web-deps}
  stamp=${stamp//"$root"/.}
  [ -f "$deps/$name.built" ] && [ "$(cat "$deps/$name.built")" = "$stamp" ] && return
  step "building $name with emscripten"
  local start=$SECONDS
  rm -rf "$deps/build-$name"
  emcmake cmake -S "$dir" -B "$deps/build-$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/build-$name.log" 2>&1 ||
    { tail -n 30 "$deps/build-$name.log" >&2; exit 1; }
  cmake --build "$deps/build-$name" -j "$jobs" >>"$deps/build-$name.log" 2>&1 &&
    cmake --install "$deps/build-$name" >>"$deps/build-$name.log" 2>&1 ||
    { tail -n 30 "$deps/build-$name.log" >&2; exit 1; }
  step "$name built in $((SECONDS - start)) s"
  echo "$stamp" > "$deps/$name.built"
}

build_libraries() {
  fetch_sources
  # SDL2's configure links a program for each of its checks, which takes many minutes with
  # emscripten; the answers for this compiler are kept beside this script and given to it.
  # The window's pixels go to the canvas through SDL's own framebuffer: without the render
  # subsystem (and what else the game does not use) the page is some 300 KB smaller.
  build_library sdl2 "$(source_dir libsdl2)" -C "$root/platform/web/sdl2-checks.cmake" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_RENDER=OFF \
    -DSDL_OPENGLES=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF
  build_library freetype "$(source_dir freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  # Debian's SDL2_ttf shapes text with HarfBuzz (FreeType itself is built without it), and the
  # text's pixels are the desktop's only when the page's does too.
  build_library harfbuzz "$(source_dir harfbuzz)" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DHB_BUILD_TESTS=OFF
  build_library sdl2-ttf "$(source_dir libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF \
    -DSDL2TTF_HARFBUZZ=ON -DSDL2_DIR="$prefix/lib/cmake/SDL2"
  # CMake reads type sizes out of a compiled program, which emscripten does not give it.
  build_library jpeg "$(source_dir libjpeg-turbo)" -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4 \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_JAVA=OFF
}

# ---- FluidSynth compiled to wasm, from npm: a fixed version, into the cache.
fetch_synth() {
  local npm=$deps/npm version=1.13.0
  [ -f "$npm/node_modules/js-synthesizer/package.json" ] &&
    grep -q "\"version\": \"$version\"" "$npm/node_modules/js-synthesizer/package.json" && return
  step "installing js-synthesizer $version from npm"
  mkdir -p "$npm"
  npm install --prefix "$npm" --no-save --no-package-lock --no-audit --no-fund \
    "js-synthesizer@$version" >/dev/null
}

start=$SECONDS
build_libraries
fetch_synth

# ---- The page. The font is cut down to the characters the story and the game can show.
step "building the page for $story/dat"
# The page's own made files: the story's, never in build/web-deps, which may be shared.
gen=$root/build/web-generated
mkdir -p "$gen"
# What the page is made with on this machine, by the desktop build's own rules: the CP932
# tables (the browser's C library has no CP932: the page converts with tables made from this
# machine's, the conversion the desktop game makes) and sf2-cut.
tools=build/web-tools
cmake -S . -B "$tools" -DCMAKE_BUILD_TYPE=Release -DZANBOLO_TESTS=OFF -DZANBOLO_BENCH=OFF \
  >"$tools.log" 2>&1 && cmake --build "$tools" --target cp932_tables sf2-cut -j "$jobs" \
  >>"$tools.log" 2>&1 || { tail -n 30 "$tools.log" >&2; exit 1; }
python3 platform/web/page-text.py "$story/dat" game engine platform > "$gen/page-text.txt"
font=$(fc-match -f '%{file}' 'IPAPGothic:lang=ja')
pyftsubset "$font" --text-file="$gen/page-text.txt" --output-file="$gen/font.ttf" \
  --layout-features='*' --glyph-names --notdef-outline --name-IDs='*' --name-languages='*'

emcmake cmake -S . -B build/web-build -DCMAKE_BUILD_TYPE=Release -DZANBOLO_WEB_DEPS="$prefix" \
  -DZANBOLO_WEB_STORY="$story/dat" -DZANBOLO_WEB_FONT="$gen/font.ttf" -DZANBOLO_WEB_TABLES="$root/$tools/generated" \
  -DZANBOLO_WEB_OUTSIDE="$(printf '%s' "$outside" | tr '\n' ';')" \
  -DZANBOLO_WEB_OUT="$out" >build/web-build.log 2>&1 || { tail -n 30 build/web-build.log >&2; exit 1; }
cmake --build build/web-build -j "$jobs" 2>&1 | { grep -v '^\[' || true; }
# What emscripten's own pass leaves, optimised once more for size (Debian's binaryen).
wasm-opt -Oz "$out/zanbolo.wasm" -o "$out/zanbolo.wasm.new"
mv "$out/zanbolo.wasm.new" "$out/zanbolo.wasm"

# ---- The SoundFont, cut to what the songs in the story's folder reach (each sounds on the cut
# as on the whole font) by the project's sf2-cut; the whole font when
# there is nothing to cut it to.
step "cutting the SoundFont to the story's songs"
soundfont=$(readlink -f /usr/share/sounds/sf2/TimGM6mb.sf2)
mapfile -d '' story_files < <(find "$story/dat" -type f -print0 | sort -z)
# The songs outside dat/ that the page holds too (SOURCE@TARGET, "@" in a name doubled).
while IFS= read -r packed; do
  [ -n "$packed" ] || continue
  source=${packed%@/*}
  story_files+=("${source//@@/@}")
done <<<"$outside"
if ! "$tools/sf2-cut" --skip-others "$soundfont" "$out/TimGM6mb.sf2" "${story_files[@]}"; then
  step "the page gets the whole SoundFont"
  cp "$soundfont" "$out/TimGM6mb.sf2"
fi

mkdir -p "$out"
cp platform/web/page.js platform/web/readable.js platform/web/page.css "$out/"
# The newest FluidSynth that js-synthesizer brings (without libsndfile: no .sf3 here).
synth_lib=$(find "$deps/npm/node_modules/js-synthesizer/externals" -name 'libfluidsynth-[0-9]*.js' \
  ! -name '*-with-*' | sort -V | tail -n 1)
[ -n "$synth_lib" ] || { echo "web.sh: js-synthesizer brings no libfluidsynth-*.js" >&2; exit 1; }
cp "$synth_lib" "$out/libfluidsynth.js"
cp "$deps/npm/node_modules/js-synthesizer/dist/js-synthesizer.min.js" "$out/js-synthesizer.js"

# ---- The icons of the installed page and its favicon, drawn by the game's own icon code
# (packaging/write-icon, built for this machine beside sf2-cut).
cmake --build "$tools" --target write-icon -j "$jobs" >>"$tools.log" 2>&1 ||
  { tail -n 30 "$tools.log" >&2; exit 1; }
icon=$(find "$tools" -name write-icon -type f -perm -u+x | head -n 1)
for size in 16 32 192 512; do "$icon" "$size" "$gen/icon-$size.png"; done
cp "$gen/icon-192.png" "$gen/icon-512.png" "$out/"
python3 - "$gen/icon-16.png" "$gen/icon-32.png" "$out/favicon.ico" <<'ICO'
import struct, sys
*pngs, target = sys.argv[1:]
images = [open(path, "rb").read() for path in pngs]
# An icon file of PNG images: the header, one entry for each, then the images.
entries, offset = b"", 6 + 16 * len(images)
for data in images:
    width = struct.unpack(">I", data[16:20])[0]
    entries += struct.pack("<BBBBHHII", width % 256, width % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
open(target, "wb").write(struct.pack("<HHH", 0, 1, len(images)) + entries + b"".join(images))
ICO
rm -f "$out/sw.js" "$out/index.html" "$out/manifest.webmanifest"
python3 platform/web/finish-page.py "$out" platform/web "$(python3 platform/web/story-files.py --title "$story")" >/dev/null
step "built $out in $((SECONDS - start)) s: $(du -sb "$out" | cut -f1) bytes"
