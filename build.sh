#!/usr/bin/env bash
# Builds, tests and installs the wyr libraries.
#
#   ./build.sh install [PREFIX]   Release build in build/, installed to PREFIX (default /usr/local)
#   ./build.sh test               build in build/ and run the test suite
#   ./build.sh test --sanitize    the same in build-sanitize/ with AddressSanitizer and
#                                 UndefinedBehaviorSanitizer (WYR_SANITIZE=ON)
#
# On Debian it first installs the packages the build needs that are missing
# (apt-get update runs only when something is missing).
set -euo pipefail

caller_dir=$PWD
cd "$(dirname "${BASH_SOURCE[0]}")"

packages=(cmake make gcc g++ pkg-config binutils libgtest-dev libtomlplusplus-dev libbenchmark-dev xvfb)

usage() {
    sed -n '2,8s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

as_root() {
    if [[ $(id -u) == 0 ]]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "build.sh: need root (or sudo) for: $*" >&2
        exit 1
    fi
}

install_missing_packages() {
    if ! command -v dpkg-query >/dev/null; then
        echo "build.sh: not a Debian system; make sure these are installed: ${packages[*]}" >&2
        return
    fi
    local missing=() package
    for package in "${packages[@]}"; do
        if [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) != installed ]]; then
            missing+=("$package")
        fi
    done
    if [[ ${#missing[@]} -gt 0 ]]; then
        echo "build.sh: installing ${missing[*]}"
        as_root apt-get update
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
            "${missing[@]}"
    fi
}

jobs=$(nproc)

[[ $# -ge 1 ]] || usage
command=$1
shift
case $command in
install)
    [[ $# -le 1 ]] || usage
    prefix=${1:-/usr/local}
    [[ $prefix == /* ]] || prefix=$caller_dir/$prefix
    install_missing_packages
    cmake --preset default -DCMAKE_INSTALL_PREFIX="$prefix" -DWYR_BUILD_TESTS=OFF
    cmake --build build -j "$jobs"
    # Install as root only when the prefix (or its first existing ancestor) is not writable.
    existing=$prefix
    while [[ ! -e $existing ]]; do
        existing=$(dirname "$existing")
    done
    if [[ -w $existing ]]; then
        cmake --install build --prefix "$prefix"
    else
        as_root cmake --install build --prefix "$prefix"
    fi
    # Let the dynamic loader see the new libraries when they went to a system directory.
    if [[ $(id -u) == 0 ]] && command -v ldconfig >/dev/null; then
        ldconfig
    fi
    ;;
test)
    preset=default
    build_dir=build
    case ${1:-} in
    "") ;;
    --sanitize)
        preset=sanitize
        build_dir=build-sanitize
        ;;
    *) usage ;;
    esac
    [[ $# -le 1 ]] || usage
    install_missing_packages
    cmake --preset "$preset" -DWYR_BUILD_TESTS=ON
    cmake --build "$build_dir" -j "$jobs"
    ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs"
    ;;
*) usage ;;
esac
