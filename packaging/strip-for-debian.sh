#!/bin/sh
# The strip that the package's install runs (CMAKE_STRIP, set by scripts/package.sh): as
# Debian's own packaging strips programs, it also drops the .comment and .note sections,
# which hold only the names of the compilers that built them.
exec strip --remove-section=.comment --remove-section=.note "$@"
