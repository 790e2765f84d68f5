#!/usr/bin/env python3
"""Writes the page's own files once everything else is in its folder.

  finish-page.py OUT TEMPLATES TITLE

OUT holds the built page (the program, its data, the synthesiser, the SoundFont, page.js,
page.css, favicon.ico and the icons). From the templates in TEMPLATES this writes:
  index.html             with the story's title, the build's hash (every file the page loads
                         is asked for with ?v=HASH, so no cache mixes two builds) and the
                         sizes of the files page.js fetches, for its progress
  sw.js                  the service worker, which names its cache by the hash
  manifest.webmanifest   the installed page's name, icons and colours
The hash is taken over every file of the page and the templates, so any change to the
build gives a new one. TITLE is the story's (story-files.py --title).
"""
import hashlib
import html
import json
import os
import sys

# What the document itself loads; everything else in OUT is fetched by page.js.
DOCUMENTS = ["page.js", "readable.js", "page.css", "favicon.ico", "manifest.webmanifest"]
ICONS = {"icon-192.png": "192x192", "icon-512.png": "512x512"}
WRITTEN = {"index.html", "sw.js", "manifest.webmanifest"}


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    out, templates, title = argv[1:]
    names = sorted(name for name in os.listdir(out)
                   if os.path.isfile(os.path.join(out, name)) and name not in WRITTEN)
    digest = hashlib.sha256(title.encode("utf-8"))
    for name in names:
        with open(os.path.join(out, name), "rb") as f:
            digest.update(name.encode("utf-8") + b"\0" + f.read())
    for name in ("index.html", "sw.js"):
        with open(os.path.join(templates, name), "rb") as f:
            digest.update(f.read())
    build_hash = digest.hexdigest()[:16]

    manifest = {
        "name": title, "short_name": title, "start_url": "./", "scope": "./",
        "display": "fullscreen", "orientation": "any",
        "background_color": "#000000", "theme_color": "#000000",
        "icons": [{"src": name, "sizes": size, "type": "image/png", "purpose": "any"}
                  for name, size in ICONS.items()],
    }
    with open(os.path.join(out, "manifest.webmanifest"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, ensure_ascii=False, indent=1)
        f.write("\n")

    loaded = [name for name in names if name not in DOCUMENTS and name not in ICONS]
    build = {
        "title": title, "hash": build_hash,
        "files": {name: os.path.getsize(os.path.join(out, name)) for name in loaded},
        "documents": DOCUMENTS,
    }
    with open(os.path.join(templates, "index.html"), encoding="utf-8") as f:
        page = f.read()
    page = (page.replace("@TITLE@", html.escape(title))
                .replace("@BUILD@", json.dumps(build, ensure_ascii=False).replace("</", "<\\/"))
                .replace("@HASH@", build_hash))
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)
    with open(os.path.join(templates, "sw.js"), encoding="utf-8") as f:
        worker = f.read().replace("@HASH@", build_hash)
    with open(os.path.join(out, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)
    print(build_hash)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
