#!/usr/bin/env python3
"""The layer rules that no include path can hold, for every platform at once: a source file
includes a header by a path relative to its own folder as easily as through the include path,
and a platform's files are compiled only in that platform's build. Every quoted include is
looked up in the source tree; shared code (the game, the engine, the platform's own folders)
takes no header from a backend, a tool or the tests, and a backend (every other folder of
platform/: sdl, web, headless, ...) none from a tool or the tests.
  includes.py SOURCE_DIR"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1]).resolve()
sources = [p for p in root.rglob("*")
           if p.suffix in (".cpp", ".h") and not {"build", ".git"} & set(p.relative_to(root).parts)]
headers = {}
for path in sources:
    if path.suffix == ".h":
        headers.setdefault(path.name, []).append(path)

# The platform's own folders; every other folder of platform/ is a backend's.
shared_platform = {"include", "formats", "media", "mix", "tell"}


def area(path):
    """'backend', 'tool', 'test', 'shared' or None (the programs' mains, benchmarks, fuzz targets)."""
    rel = path.relative_to(root)
    top = rel.parts[0]
    if top == "platform" and len(rel.parts) > 2 and rel.parts[1] not in shared_platform:
        return "backend"
    if top == "tools":
        return "tool"
    if top == "tests":
        return "test"
    if top in ("game", "engine", "platform"):
        return "shared"
    return None


forbidden = {"shared": {"backend", "tool", "test"}, "backend": {"tool", "test"}}
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
faults = []
for path in sources:
    rules = forbidden.get(area(path))
    if not rules:
        continue
    for name in include.findall(path.read_text(encoding="utf-8", errors="replace")):
        beside = (path.parent / name).resolve()
        if beside.is_file():
            found = [beside]
        else:  # through the include path: a header of that name and ending anywhere
            found = [h for h in headers.get(pathlib.PurePath(name).name, [])
                     if h.as_posix().endswith("/" + name)]
        if found and all(area(h) in rules for h in found):
            faults.append(f"{path.relative_to(root)}: includes {name}, "
                          f"a header of {found[0].relative_to(root).parent} ({area(found[0])})")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
