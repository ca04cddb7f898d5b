#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds kt26tool.exe, kt26ctl.exe and kt26sim.exe for 64-bit Windows on Debian and packs them:
#   dist/kt26tool-<version>-windows-x64.zip        unzip and run, no installer, no admin rights
#   dist/kt26tool-<version>-windows-x64-setup.exe  per-user installer with an uninstaller
# Qt and libmodbus for Windows are built once from Debian's own sources into a cache under
# ${XDG_CACHE_HOME:-$HOME/.cache}/kt26tool/, keyed by their version and configure line.
# Environment: KT26_JOBS (parallel jobs, default the smaller of the CPU count and 8),
# KT26_WIN_BUILD (build folder, default build-windows).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

cpus=$(nproc)
jobs=${KT26_JOBS:-$((cpus < 8 ? cpus : 8))}
build=${KT26_WIN_BUILD:-$root/build-windows}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kt26tool
mingw=x86_64-w64-mingw32
version=$(sed -n 's/^project(kt26tool VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "build.sh: no version in CMakeLists.txt" >&2; exit 1; }

log() { printf '== %s\n' "$*"; }

# --- Packages -------------------------------------------------------------------------------
# The host's Qt gives moc, rcc and lrelease and draws the artwork; mingw-w64's POSIX-threads
# compiler builds everything for Windows; Wine runs the tests; NSIS makes the installer.
# shellcheck source=../deps.sh
source "$root/scripts/deps.sh"
windows_packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 nsis zip unzip ninja-build dpkg-dev xz-utils zstd
    autoconf automake libtool
)
kt26_install_deps "${kt26_packages[@]}" "${windows_packages[@]}"

# Debian's sources are fetched with apt-get source, which needs a deb-src list; the security
# suite too, where the host's packages have their fixes from.
src_list=/etc/apt/sources.list.d/kt26tool-src.sources
src_list_text="Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
fetch_source() { # package dir
    local pkg=$1 dir=$2
    if [ "$(cat "$src_list" 2>/dev/null)" != "$src_list_text" ]; then
        local sudo=()
        [ "$(id -u)" -eq 0 ] || sudo=(sudo)
        log "adding a deb-src list for apt-get source"
        printf '%s\n' "$src_list_text" | "${sudo[@]}" tee "$src_list" >/dev/null
        "${sudo[@]}" apt-get update -qq
    fi
    mkdir -p "$dir"
    (cd "$dir" && apt-get source -qq "$pkg=$(src_version "$pkg")" >/dev/null 2>&1) ||
        (cd "$dir" && apt-get source "$pkg=$(src_version "$pkg")")
}
# The source version that matches the host's binary package, so the host tools and the
# Windows libraries are the same Qt.
src_version() {
    case $1 in
    qt6-base) dpkg-query -W -f='${source:Version}' libqt6core6 ;;
    qt6-serialport) dpkg-query -W -f='${source:Version}' libqt6serialport6 ;;
    libmodbus) dpkg-query -W -f='${source:Version}' libmodbus5 ;;
    esac
}

# --- Qt for Windows, cached -----------------------------------------------------------------
qt_version=$(src_version qt6-base)
qt_serial_version=$(src_version qt6-serialport)
modbus_version=$(src_version libmodbus)
# Shared, release, only what the tool uses. OpenGL off needs dynamic GL off; Direct2D off needs
# DirectWrite 3 off; the bundled FreeType stays (the offscreen plugin the tests use needs it);
# Debian's tarball has no wintab, so no tablet events; the bundled third-party libraries, so
# nothing else is needed at run time.
qt_features=(
    -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
    -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF -DFEATURE_icu=OFF -DFEATURE_openssl=OFF -DFEATURE_zstd=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_doubleconversion=OFF
    -DFEATURE_system_libb2=OFF
)
compiler_version=$($mingw-g++-posix -dumpfullversion 2>/dev/null || $mingw-g++-posix -dumpversion)
key=$(printf '%s\n' "$qt_version" "$qt_serial_version" "$modbus_version" "$compiler_version" \
    "${qt_features[@]}" | cat - cmake/mingw-w64-x86_64.cmake | sha256sum | cut -c1-12)
qt_prefix=$cache/qt-${qt_version%%+*}-mingw-$key

build_qt() {
    local work
    work=$(mktemp -d "$cache/qt-build.XXXXXX")
    local stage=$work/prefix
    log "building Qt $qt_version for Windows into $qt_prefix (-j$jobs; once, then cached)"
    local t0=$SECONDS
    fetch_source qt6-base "$work/src"
    fetch_source qt6-serialport "$work/src"
    fetch_source libmodbus "$work/src"
    local qtbase qtserial modbus
    qtbase=$(find "$work/src" -maxdepth 1 -type d -name 'qt6-base-*')
    qtserial=$(find "$work/src" -maxdepth 1 -type d -name 'qt6-serialport-*')
    modbus=$(find "$work/src" -maxdepth 1 -type d -name 'libmodbus-*')
    # The toolchain file is recorded in Qt's own toolchain: keep a copy beside the libraries.
    mkdir -p "$stage"
    cp cmake/mingw-w64-x86_64.cmake "$stage/mingw-w64-x86_64.cmake"
    cmake -S "$qtbase" -B "$work/qtbase" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$stage/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$stage" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "${qt_features[@]}" >"$work/qtbase-configure.log" 2>&1 ||
        { tail -40 "$work/qtbase-configure.log"; exit 1; }
    cmake --build "$work/qtbase" -j"$jobs" >"$work/qtbase-build.log" 2>&1 ||
        { grep -m20 -B5 -A10 'error' "$work/qtbase-build.log" | head -80; exit 1; }
    cmake --install "$work/qtbase" >/dev/null
    # The prefix is moved once built: qt-cmake and the CMake files must find it where it ends.
    "$stage/bin/qt-cmake" -S "$qtserial" -B "$work/qtserialport" -G Ninja -Wno-dev \
        -DCMAKE_INSTALL_PREFIX="$stage" >"$work/qtserialport.log" 2>&1 &&
        cmake --build "$work/qtserialport" -j"$jobs" >>"$work/qtserialport.log" 2>&1 &&
        cmake --install "$work/qtserialport" >/dev/null ||
        { tail -40 "$work/qtserialport.log"; exit 1; }
    # libmodbus for the virtual module.
    (cd "$modbus" && autoreconf -fi >/dev/null 2>&1 &&
        ./configure -q --host=$mingw CC=$mingw-gcc-posix --prefix="$stage" \
            --disable-static --enable-shared --without-documentation --disable-tests &&
        make -s -j"$jobs" -C src && make -s -C src install) >"$work/libmodbus.log" 2>&1 ||
        { tail -40 "$work/libmodbus.log"; exit 1; }
    rm -rf "$qt_prefix"
    mv "$stage" "$qt_prefix"
    relocate_qt "$stage" "$qt_prefix"
    rm -rf "$work"
    log "Qt for Windows built in $((SECONDS - t0)) s"
}

# Qt 6's CMake files find their prefix relative to themselves, but qt-cmake and Qt's own
# toolchain name absolute paths: point those at where the prefix is now.
relocate_qt() { # from to
    grep -rlF "$1" "$2/bin" "$2/lib/cmake" "$2/lib/pkgconfig" 2>/dev/null |
        xargs -r sed -i "s#$1#$2#g"
}

mkdir -p "$cache"
if [ -x "$qt_prefix/bin/qt-cmake" ] && [ -f "$qt_prefix/lib/libmodbus.dll.a" ]; then
    log "Qt for Windows from the cache: $qt_prefix"
else
    build_qt
fi

# --- The artwork, drawn on the host -----------------------------------------------------------
art=$build/artwork
mkdir -p "$art"
cmake -S scripts/windows/host -B "$build/host" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/host" >/dev/null
# A drawing is replaced only when it changed, so an unchanged build relinks nothing.
render() { # in.svg out.png width height
    local runtime
    runtime=$(mktemp -d) # the host's Qt wants one, even offscreen
    XDG_RUNTIME_DIR=$runtime "$build/host/kt26_svgrender" "$1" "$2.new.png" "$3" "$4"
    rm -rf "$runtime"
    if cmp -s "$2.new.png" "$2"; then rm "$2.new.png"; else mv "$2.new.png" "$2"; fi
}
render app/art/splash.svg "$art/splash.png" 800 641
for size in 16 24 32 48 64 128 256; do
    render app/art/kt26tool.svg "$art/kt26tool-$size.png" "$size" "$size"
done
# The .ico holds the sizes Explorer and the taskbar ask for.
convert "$art/kt26tool-16.png" "$art/kt26tool-24.png" "$art/kt26tool-32.png" \
    "$art/kt26tool-48.png" "$art/kt26tool-64.png" "$art/kt26tool-256.png" "$art/kt26tool.new.ico"
if cmp -s "$art/kt26tool.new.ico" "$art/kt26tool.ico"; then
    rm "$art/kt26tool.new.ico"
else
    mv "$art/kt26tool.new.ico" "$art/kt26tool.ico"
fi

# --- The programs -----------------------------------------------------------------------------
log "building kt26tool for Windows in $build (-j$jobs)"
"$qt_prefix/bin/qt-cmake" -S . -B "$build/tool" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=Release -DKT26_WERROR=ON \
    -DKT26_ARTWORK_DIR="$art" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/windows/wine-run.sh" \
    -DQt6LinguistTools_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6LinguistTools >"$build/configure.log" 2>&1 ||
    { tail -40 "$build/configure.log"; exit 1; }
cmake --build "$build/tool" -j"$jobs"
# For scripts/windows/test.sh: where the Windows libraries are.
printf 'qt_prefix=%q\nversion=%q\n' "$qt_prefix" "$version" >"$build/windows.env"

# --- The portable folder, the zip and the installer -------------------------------------------
name=kt26tool-$version-windows-x64
stage=$build/package/$name
rm -rf "$build/package"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/imageformats"
strip_to() { # file folder
    $mingw-strip --strip-unneeded -o "$2/$(basename "$1")" "$1"
}
strip_to "$build/tool/kt26tool.exe" "$stage"
strip_to "$build/tool/cli/kt26ctl.exe" "$stage"
if [ -f "$build/tool/kt26sim.exe" ]; then
    strip_to "$build/tool/kt26sim.exe" "$stage"
fi
for dll in Qt6Core Qt6Gui Qt6Widgets Qt6Network Qt6SerialPort; do
    cp "$qt_prefix/bin/$dll.dll" "$stage/"
done
if [ -f "$stage/kt26sim.exe" ]; then
    cp "$qt_prefix/bin/libmodbus-5.dll" "$stage/"
fi
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    cp "$(readlink -f "$($mingw-g++-posix -print-file-name=$dll)")" "$stage/"
done
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp "$qt_prefix/plugins/imageformats/qico.dll" "$stage/imageformats/"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"

mkdir -p dist
rm -f "dist/$name.zip" "dist/$name-setup.exe"
(cd "$build/package" && find "$name" -exec touch -d "@${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}" {} + &&
    find "$name" -type f | LC_ALL=C sort | zip -q -X -@ "$root/dist/$name.zip.tmp")
mv "dist/$name.zip.tmp" "dist/$name.zip"

# NSIS gets the file list both ways: what to install and what the uninstaller removes.
files=$build/package/files
(cd "$stage" && find . -type d ! -name . | LC_ALL=C sort | sed 's#^\./##') >"$files.dirs"
(cd "$stage" && find . -type f | LC_ALL=C sort | sed 's#^\./##') >"$files.list"
{
    while read -r f; do
        dir=$(dirname "$f")
        if [ "$dir" = . ]; then
            printf 'SetOutPath "$INSTDIR"\n'
        else
            printf 'SetOutPath "$INSTDIR\\%s"\n' "${dir//\//\\}"
        fi
        printf 'File "%s"\n' "$stage/$f"
    done <"$files.list"
    printf 'SetOutPath "$INSTDIR"\n'
} >"$files.install.nsh"
{
    while read -r f; do printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"; done <"$files.list"
    LC_ALL=C sort -r "$files.dirs" | while read -r d; do printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"; done
} >"$files.uninstall.nsh"
makensis -V2 -INPUTCHARSET UTF8 \
    -DVERSION="$version" -DOUTFILE="$root/dist/$name-setup.exe.tmp" -DFILES="$files" \
    -DICON="$art/kt26tool.ico" -DCOPYRIGHT="$(grep -m1 '^Copyright ' LICENSE)" \
    scripts/windows/installer.nsi
mv "dist/$name-setup.exe.tmp" "dist/$name-setup.exe"
log "dist/$name.zip and dist/$name-setup.exe"
