#!/usr/bin/env bash
# Builds the package into a temporary folder, checks what it holds and says, unpacks it and starts the
# unpacked client offscreen on a fresh home: the shipped data must be seeded below $XDG_DATA_HOME.
set -u
config=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$config" -B "$work/out" >"$work/cpack.txt" 2>&1 || { cat "$work/cpack.txt"; fail "cpack"; }
deb=$(ls "$work"/out/sorvik_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no sorvik_*.deb written"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = sorvik ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Version)" ] || fail "no Version"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
for lib in libqt6widgets6 libcurl4 libzip4 libsqlite3-0 libsodium23 libpugixml1v5 fonts-noto-cjk; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/sorvik ./usr/bin/sorvik-cli ./usr/bin/sorvik-quoted ./usr/lib/sorvik/convert \
         ./usr/share/sorvik/data/sys/techparam.xml ./usr/share/sorvik/data/sys/cmdtable.dat \
         ./usr/share/sorvik/data/sys/config.xml \
         ./usr/share/sorvik/help/cover.htm ./usr/share/sorvik/help/menu.htm ./usr/share/sorvik/help/1.htm \
         ./usr/share/sorvik/help/shortcutkey.htm ./usr/share/sorvik/help/guide.htm \
         ./usr/share/sorvik/help/help.css ./usr/share/applications/sorvik.desktop \
         ./usr/share/icons/hicolor/scalable/apps/sorvik.svg; do
    grep -qxF "$f" <<<"$files" || fail "missing $f"
done
# /usr/bin/convert is ImageMagick's; nothing of the build tree or the tests may ship.
grep -qxF ./usr/bin/convert <<<"$files" && fail "the converter must not go to /usr/bin"
grep -qE 'sorvik-helpgen|/tests?/|screenshots|CMakeFiles' <<<"$files" && fail "build files shipped"

dpkg-deb -x "$deb" "$work/root"
desktop="$work/root/usr/share/applications/sorvik.desktop"
grep -qx 'Exec=sorvik' "$desktop" || fail "desktop entry's Exec"
grep -qx 'Icon=sorvik' "$desktop" || fail "desktop entry's Icon"

home="$work/home"
mkdir -p "$home"
HOME=$home XDG_DATA_HOME="$home/.local/share" QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/sorvik" \
    >"$work/client.txt" 2>&1 &
pid=$!
for _ in $(seq 1 40); do
    [ -f "$home/.local/share/sorvik/data/sys/techparam.xml" ] && break
    sleep 0.25
done
sleep 2
kill -0 "$pid" 2>/dev/null || { cat "$work/client.txt"; fail "the installed client ended early"; }
kill -TERM "$pid"
wait "$pid"
[ -f "$home/.local/share/sorvik/data/sys/techparam.xml" ] || fail "data root not seeded in XDG_DATA_HOME"
cmp -s "$home/.local/share/sorvik/data/sys/cmdtable.dat" "$work/root/usr/share/sorvik/data/sys/cmdtable.dat" ||
    fail "seeded command table differs"
echo "package checked: $(basename "$deb")"
