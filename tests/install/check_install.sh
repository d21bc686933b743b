#!/bin/sh
# Installs the build into a fresh prefix, as a packager or a user would, and
# checks that every file is in its place and that the installed programs run.
#   check_install.sh CMAKE BUILD_DIR
set -u
cmake=$1
build=$2
prefix=$(mktemp -d /tmp/tavrin-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for file in bin/tavrin bin/tavrin-window share/applications/tavrin.desktop \
            share/icons/hicolor/scalable/apps/tavrin.svg share/mime/packages/tavrin-scene.xml \
            share/man/man1/tavrin.1; do
    [ -f "$prefix/$file" ] || fail "missing $file"
done
[ -x "$prefix/bin/tavrin" ] && [ -x "$prefix/bin/tavrin-window" ] || fail "the programs are not executable"

# The installed command line runs, from anywhere.
out=$(cd / && "$prefix/bin/tavrin" --help) || fail "tavrin --help failed"
echo "$out" | grep -q "tavrin FILE.scene" || fail "tavrin --help says nothing of scenes: $out"
"$prefix/bin/tavrin" demo "$prefix/demo" >/dev/null 2>&1 || fail "tavrin demo failed"
[ -f "$prefix/demo/talk.scene" ] || fail "tavrin demo wrote no scene"

# What the desktop reads.
grep -q '^Exec=tavrin %f$' "$prefix/share/applications/tavrin.desktop" || fail "the desktop file runs no tavrin"
grep -q '^Icon=tavrin$' "$prefix/share/applications/tavrin.desktop" || fail "the desktop file names no icon"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$prefix/share/applications/tavrin.desktop" || fail "desktop-file-validate"
fi
if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 man -l "$prefix/share/man/man1/tavrin.1" 2>/dev/null | grep -q "lip-sync" || fail "the man page does not read"
fi
echo "installed and ran from $prefix"
