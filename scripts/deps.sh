#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building, running and testing need, when they are missing.
# Sourced by run.sh and test.sh.
# The offscreen and X11 platform plugins come with the Qt runtime (libqt6gui6), and OpenGL's
# headers with qt6-base-dev. Xvfb, xauth and ImageMagick's import are for looking at the
# windows without a desktop (screenshots, the benchmarks' Xvfb run). ser2net and python3-serial
# are the network serial server and the independent RFC 2217 client of the network tests.
# clang-format is the test clang_format's; clang-tidy reads .clang-tidy.
# Qt's linguist tools (lupdate, lrelease and their CMake functions) build the English
# translation. qt6-base-private-dev lets the monitor's accessibility test switch accessibility
# on without a screen reader. bash-completion gives the completion test its helpers.
# poppler-utils (pdftotext, pdftoppm) reads the certificate back in its test.
kt26_packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-private-dev qt6-serialport-dev qt6-svg-dev
    qt6-tools-dev qt6-l10n-tools
    fonts-wqy-zenhei
    libmodbus-dev mbpoll python3-pymodbus python3-serial-asyncio
    ser2net python3-serial
    libbenchmark-dev
    clang-14 libclang-rt-14-dev clang-format clang-tidy
    xvfb xauth imagemagick
    bash-completion
    poppler-utils
)

kt26_install_deps() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "Please install these packages (Debian 12 names): ${missing[*]}" >&2
        return 1
    fi
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "Not root and no sudo: please install ${missing[*]} as root." >&2
            return 1
        fi
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq || true
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
