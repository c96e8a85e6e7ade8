#!/usr/bin/env bash
# make screenshot: takes docs/calc_insert_function.png, Calc's Insert Function dialog listing the
# cellkits functions, from a real Calc with the built extension on a virtual X display (Xvfb).
# Not part of make check. The office the tests use has no user interface
# (libreoffice-calc-nogui); the one with a user interface conflicts with it as a Debian package,
# so its packages (libreoffice-core, libreoffice-calc, of the installed version) are unpacked
# into build/gui_office/ beside the installed office, whose other files it shares, and nothing
# of the system's installation changes.
set -eu
cd "$(dirname "$0")/.."
. scripts/packages.sh

ensure_packages $(packages_for screenshot) || exit 1

log=build/screenshot.log
mkdir -p build
echo "Building the native tree (log: $log)"
if ! { cmake --preset native && cmake --build --preset native -j "$(nproc 2>/dev/null || echo 4)" \
    --target ck_calc_extension; } >"$log" 2>&1; then
    cat "$log"
    exit 1
fi

office=build/gui_office
version=$(dpkg-query -W -f='${Version}' libreoffice-core-nogui)
if [ "$(cat "$office/version" 2>/dev/null)" != "$version" ]; then
    echo "Unpacking libreoffice-core and libreoffice-calc $version into $office"
    rm -rf "$office"
    mkdir -p "$office/debs" "$office/root"
    (cd "$office/debs" && apt-get download "libreoffice-core=$version" "libreoffice-calc=$version") \
        >>"$log" 2>&1
    for deb in "$office"/debs/*.deb; do dpkg-deb -x "$deb" "$office/root"; done
    # The installed office as links, with the two packages' files in their place.
    cp -rs /usr/lib/libreoffice "$office/libreoffice"
    cp -a --remove-destination "$office/root/usr/lib/libreoffice/." "$office/libreoffice/"
    # The office finds its own files from its start script and rc files: real files here,
    # and its base folder this one, not the installed office's.
    for file in "$office"/libreoffice/program/soffice "$office"/libreoffice/program/*rc; do
        [ -L "$file" ] && cp --remove-destination "$(readlink -f "$file")" "$file"
    done
    # shellcheck disable=SC2016 # ${ORIGIN} is the office's own variable
    sed -i 's|^BRAND_BASE_DIR=.*|BRAND_BASE_DIR=${ORIGIN}/..|' "$office/libreoffice/program/fundamentalrc"
    echo "$version" >"$office/version"
fi

work=$PWD/build/screenshot
rm -rf "$work"
mkdir -p "$work/package"
cp hosts/calc/install_calc_extension.sh build/native/bin/cellkits-*-linux.oxt "$work/package/"
# unopkg installs for one user, never as root: as root, an ordinary user id of a user namespace.
as_user=""
[ "$(id -u)" -eq 0 ] && as_user="unshare --user --map-user=1000 --map-group=1000"
CK_USER_INSTALLATION="file://$work/profile" $as_user "$work/package/install_calc_extension.sh"

# The first display number no X server holds.
number=90
while [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
display=:$number
Xvfb "$display" -screen 0 1100x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null' EXIT
for _ in $(seq 50); do
    DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.2
done
DISPLAY=$display SAL_USE_VCLPLUGIN=gen /usr/bin/python3 scripts/calc_screenshot.py \
    "$office/libreoffice/program/soffice" "file://$work/profile" docs/calc_insert_function.png
