#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks its files, its
# control fields, its desktop entry and that its program runs:
#   tests/dist/package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
debs=("$out"/*.deb)
deb=${debs[0]}
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Exactly these files, owned by root.
expected=(
  usr/bin/trevalon
  usr/lib/trevalon/trevalon-window
  usr/share/applications/trevalon.desktop
  usr/share/trevalon/help/trevalon_readme.htm
  usr/share/icons/hicolor/scalable/apps/trevalon.svg
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/trevalon.png")
done
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing" | sort)
if ! diff <(printf '%s\n' "${expected[@]}" | sort) <(echo "$files"); then
  fail "file list (< expected, > packaged)"
fi
awk '$2 != "root/root" { exit 1 }' <<<"$listing" || fail "files not owned by root"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = trevalon ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/ //g' | sed '/^$/d' | sort -u)
# The shared libraries (from dpkg-shlibdeps) and what is loaded at run time.
for need in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 \
            qt6-qpa-plugins qt6-translations-l10n fonts-morisawa-bizud-gothic fonts-ipafont-gothic xdg-utils; do
  grep -qx "$need" <<<"$names" || fail "Depends lacks $need: $depends"
done
# Every name is a real package: all of them are installed on the machine that builds.
for name in $names; do
  dpkg-query -W "$name" >/dev/null 2>&1 || fail "Depends names an unknown package: $name"
done

# The unpacked program and desktop entry.
dpkg-deb -x "$deb" "$out/root"
version=$("$out/root/usr/bin/trevalon" --version) || fail "trevalon --version failed"
# The commands without a display, and without Qt: the front links none.
if ldd "$out/root/usr/bin/trevalon" | grep -qi libqt; then fail "usr/bin/trevalon links Qt"; fi
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$out/root/usr/bin/trevalon" verify >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "trevalon verify without its files exits $rc"
[ "$version" = "trevalon $(field Version | sed 's/-.*//')" ] || fail "--version says: $version"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$out/root/usr/bin/trevalon" apply --help | grep -q "trevalon apply" || fail "trevalon apply --help failed"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$out/root/usr/share/applications/trevalon.desktop" || fail "desktop entry"
fi

if [ "$failed" -ne 0 ]; then
  echo "Depends: $depends"
  exit 1
fi
echo "package: $(basename "$deb") holds ${#expected[@]} files; Depends: $depends"
