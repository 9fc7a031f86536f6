#!/usr/bin/env bash
# Builds, tests and installs the wyr libraries.
#
#   ./build.sh install [PREFIX] [-DNAME=VALUE...]
#                                 Release build in build/, installed to PREFIX (default
#                                 /usr/local); -D settings go to cmake (-DWYR_CORE=standin ...)
#   ./build.sh test               build in build/ and run the test suite
#   ./build.sh test --sanitize    the same in build-sanitize/, built with Clang, with
#                                 AddressSanitizer and UndefinedBehaviorSanitizer (WYR_SANITIZE=ON)
#   ./build.sh fuzz [SECONDS]     build the libFuzzer targets in build-fuzz/ (Clang) and run each
#                                 over its committed corpus and 20000 fresh inputs; with SECONDS,
#                                 a campaign of that many seconds per target, side by side
#   ./build.sh bench              Release build in build/, then the library/baseline table
#
# On Debian each command first installs the packages that it needs and that are
# missing (apt-get update runs only when something is missing): install needs
# the compilers, CMake, pkg-config and toml++; test adds GoogleTest and the X
# servers that the server tests start; --sanitize and fuzz add Clang and its
# runtimes; bench adds valgrind.  Without root or sudo it names the missing
# packages and goes on: the server tests skip without Xvfb, say.
#
# Each command configures build/ for what it does: install without the tests
# and with warnings as plain warnings, test with the tests and warnings as
# errors (WYR_WERROR), bench with the benchmarks (WYR_BUILD_BENCHMARKS).
set -euo pipefail

caller_dir=$PWD
cd "$(dirname "${BASH_SOURCE[0]}")"

# What every command builds with, and what each command adds.
packages=(cmake make gcc g++ pkg-config binutils libtomlplusplus-dev)
test_packages=(libgtest-dev xvfb xserver-xorg-core xserver-xorg-video-dummy)
clang_packages=(clang libclang-rt-dev)

usage() {
    sed -n '2,14s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

can_be_root() {
    [[ $(id -u) == 0 ]] || command -v sudo >/dev/null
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

# Installs what of "${packages[@]}" is missing; without root or sudo, or when
# apt-get fails, says what is missing and goes on.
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
    [[ ${#missing[@]} -gt 0 ]] || return 0
    if ! can_be_root; then
        echo "build.sh: missing Debian packages: ${missing[*]}; without root or sudo they" \
            "cannot be installed here, so going on without them" >&2
        return
    fi
    echo "build.sh: installing ${missing[*]}"
    # Another apt-get may hold the lock for a while: wait for it.
    if ! as_root apt-get -o DPkg::Lock::Timeout=300 update ||
        ! as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 \
            install -y --no-install-recommends "${missing[@]}"; then
        echo "build.sh: could not install ${missing[*]}; going on without them" >&2
    fi
}

jobs=$(nproc)

[[ $# -ge 1 ]] || usage
command=$1
shift
case $command in
install)
    prefix=/usr/local
    if [[ $# -ge 1 && $1 != -D* ]]; then
        prefix=$1
        shift
    fi
    settings=()
    for setting in "$@"; do
        [[ $setting == -D?*=* ]] || usage
        settings+=("$setting")
    done
    [[ $prefix == /* ]] || prefix=$caller_dir/$prefix
    install_missing_packages
    cmake --preset default -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_TESTING=OFF -DWYR_WERROR=OFF \
        "${settings[@]}"
    cmake --build build -j "$jobs"
    # Install as root only when the prefix (or its first existing ancestor) is not writable.
    existing=$prefix
    while [[ ! -e $existing ]]; do
        existing=$(dirname "$existing")
    done
    if [[ -w $existing && $(id -u) != 0 ]]; then
        cmake --install build --prefix "$prefix"
    else
        as_root cmake --install build --prefix "$prefix"
        # Let the dynamic loader see the new libraries when they went to a system directory.
        if command -v ldconfig >/dev/null || [[ -x /sbin/ldconfig ]]; then
            as_root env PATH="$PATH:/sbin:/usr/sbin" ldconfig
        fi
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
    packages+=("${test_packages[@]}")
    [[ $preset == sanitize ]] && packages+=("${clang_packages[@]}")
    install_missing_packages
    cmake --preset "$preset" -DBUILD_TESTING=ON -DWYR_WERROR=ON
    cmake --build "$build_dir" -j "$jobs"
    ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs"
    ;;
fuzz)
    [[ $# -le 1 ]] || usage
    seconds=${1:-}
    [[ -z $seconds || $seconds =~ ^[0-9]+$ ]] || usage
    packages+=("${clang_packages[@]}")
    install_missing_packages
    cmake --preset fuzz -DWYR_WERROR=ON
    cmake --build build-fuzz -j "$jobs"
    bash fuzz/run.sh build-fuzz/fuzz "$seconds"
    ;;
bench)
    [[ $# -eq 0 ]] || usage
    packages+=(valgrind)
    install_missing_packages
    cmake --preset default -DWYR_BUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF
    cmake --build build -j "$jobs" --target wyr_bench
    build/bench/wyr_bench
    ;;
*) usage ;;
esac
