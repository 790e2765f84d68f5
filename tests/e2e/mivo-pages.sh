#!/usr/bin/env bash
# The page tool on a small Shift-JIS script, and on the same script saved as UTF-8: pages,
# commands as they run, the end, and the errors a story author meets (a #goto without a label, a #goto loop), each naming the line.
#   tests/e2e/mivo-pages.sh <build dir> <source dir>
set -euo pipefail
tool="$1/mivo-pages"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

iconv -f UTF-8 -t CP932 > "$work/story.txt" <<'STORY'
// 試しの物語
#midi 町.mid
　朝の光が差し込んだ。
表の通りは静かだ。

@戦い
#battle 1
勝った！
#goto @終わり
飛ばされる行
@終わり
これで終わり。
最後の行
STORY
"$tool" "$work/story.txt" > "$work/out.txt"
diff -u - "$work/out.txt" <<'EXPECTED'
> #midi 町.mid
--- page 1 (2 lines)
| 　朝の光が差し込んだ。
| 表の通りは静かだ。
> #battle 1
--- page 2 (1 line)
| 勝った！
--- page 3 (2 lines)
| これで終わり。
| 
--- the script has finished
EXPECTED

# Scrambled: every byte from 32 up XORed with the key 0x17.
python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
sys.stdout.buffer.write(bytes(b ^ 0x17 if b >= 32 else b for b in data))
' "$work/story.txt" > "$work/scrambled.txt"
"$tool" --scrambled "$work/scrambled.txt" | diff -u "$work/out.txt" -

# The same story saved as UTF-8 with the byte-order mark, plain and scrambled, reads the same.
{ printf '\xEF\xBB\xBF'; iconv -f CP932 -t UTF-8 "$work/story.txt"; } > "$work/utf8.txt"
"$tool" "$work/utf8.txt" 2> "$work/err.txt" | diff -u "$work/out.txt" -
[ ! -s "$work/err.txt" ]
"$1/mivo-scramble" "$work/utf8.txt" "$work/utf8-scrambled.txt"
"$tool" --scrambled "$work/utf8-scrambled.txt" | diff -u "$work/out.txt" -
# What Shift-JIS cannot hold shows as a full-width question mark, named on standard error.
printf '\xEF\xBB\xBF猫😀\n// end\n' > "$work/emoji.txt"
"$tool" "$work/emoji.txt" 2> "$work/err.txt" | grep -qx '| 猫？'
grep -q 'emoji.txt:1: "😀" (U+1F600) has no Shift-JIS (CP932) code' "$work/err.txt"

# The turn that only ends the script shows no page: the game has ended by then.
printf 'a\n\n#end\nz\n' > "$work/end.txt"
"$tool" "$work/end.txt" | diff -u - <(printf -- '--- page 1 (1 line)\n| a\n--- the script has finished\n')
printf '#midi m.mid\n// only a command\n' > "$work/notext.txt"
"$tool" "$work/notext.txt" | diff -u - <(printf -- '> #midi m.mid\n--- the script has finished\n')

printf 'a\n\n#goto\nb\nc\n' > "$work/nolabel.txt"
if "$tool" "$work/nolabel.txt" > /dev/null 2> "$work/err.txt"; then exit 1; fi
grep -q "nolabel.txt:3: #goto needs a label" "$work/err.txt"

printf '@a\n#goto @a\nb\nc\n' > "$work/loop.txt"
if "$tool" "$work/loop.txt" > /dev/null 2> "$work/err.txt"; then exit 1; fi
grep -q "loop.txt:2: #goto @a jumps around forever" "$work/err.txt"

if "$tool" "$work/missing.txt" > /dev/null 2> "$work/err.txt"; then exit 1; fi
grep -q "missing.txt: file not found" "$work/err.txt"
echo "mivo-pages: ok"
