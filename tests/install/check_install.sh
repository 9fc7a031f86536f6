#!/usr/bin/env bash
# shellcheck disable=SC2154 # SETTINGS defines work_dir, libdir, cc and the rest
# check_install.sh SETTINGS MODE [CONFIG]
#
# SETTINGS is the settings.sh that tests/install/tests.cmake writes into the
# build tree.  Both modes first install the build tree into a fresh
# <work_dir>/prefix-MODE, then:
#   pkg-config     checks the installed tree file by file (every header,
#                  library, dev symlink, pkg-config and package file exactly
#                  once, nothing else), each library's SONAME, and builds and
#                  runs client.c with `pkg-config --cflags --libs wyr-xfixes`;
#   cmake-package  builds and runs client.c through consumer/CMakeLists.txt
#                  (find_package(wyr COMPONENTS xfixes)) and checks that an
#                  unknown component fails the configure step.
set -euo pipefail

if [[ $# -lt 2 ]]; then
    echo "usage: $0 SETTINGS pkg-config|cmake-package [CONFIG]" >&2
    exit 2
fi
# shellcheck source=/dev/null
source "$1"
mode=$2
config=${3:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=$work_dir/prefix-$mode
out=$work_dir/$mode
readelf=${readelf:-readelf}
sanitizer_flags=()
if [[ $sanitize == 1 ]]; then
    # An instrumented library needs the ASan runtime loaded first.
    sanitizer_flags=('-fsanitize=address,undefined')
fi
export LC_ALL=C

fail() {
    echo "FAIL: $*"
    exit 1
}

# The client prints the wire name from wyr_xfixes_id and nothing else.
check_client_output() {
    local output
    output=$(LD_LIBRARY_PATH=$prefix/$libdir "$1") || fail "$1 exited with status $?"
    [[ $output == XFIXES ]] || fail "$1 printed '$output', expected 'XFIXES'"
    echo "ok: $1 printed XFIXES"
}

install_tree() {
    rm -rf "$prefix" "$out"
    mkdir -p "$out"
    local args=(--install "$build_dir" --prefix "$prefix")
    [[ -n $config ]] && args+=(--config "$config")
    env -u DESTDIR "$cmake" "${args[@]}" >"$out/install.log" 2>&1 ||
        { cat "$out/install.log"; fail "cmake --install failed"; }
    echo "ok: installed into $prefix"
}

# Every installed file exactly once, and nothing that is not a public part.
check_tree() {
    local manifest=$build_dir/install_manifest.txt
    [[ -f $manifest ]] || fail "no $manifest after cmake --install"
    local twice
    twice=$(sort "$manifest" | uniq -d)
    [[ -z $twice ]] || fail "installed more than once:"$'\n'"$twice"

    {
        echo "$includedir/wyr/wyr.h"
        echo "$libdir/libwyr.so"
        echo "$libdir/libwyr.so.1"
        echo "$libdir/pkgconfig/wyr.pc"
        echo "$libdir/cmake/wyr/wyrConfig.cmake"
        echo "$libdir/cmake/wyr/wyrConfigVersion.cmake"
        echo "$libdir/cmake/wyr/wyrTargets.cmake"
        local entry lib_prefix name soversion
        for entry in "${libraries[@]}"; do
            IFS=: read -r lib_prefix name soversion <<<"$entry"
            echo "$includedir/wyr/$lib_prefix.h"
            echo "$libdir/libwyr-$name.so"
            echo "$libdir/libwyr-$name.so.$soversion"
            echo "$libdir/pkgconfig/wyr-$name.pc"
        done
    } | sort >"$out/expected-files"
    # The per-configuration targets file is named after the build type.
    (cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||') |
        grep -v -x "$libdir/cmake/wyr/wyrTargets-[a-z]*\.cmake" | sort >"$out/installed-files"
    if ! cmp -s "$out/expected-files" "$out/installed-files"; then
        echo "FAIL: the installed tree differs (-: expected but missing, +: installed but not expected)"
        diff -u --label expected --label "$prefix" "$out/expected-files" "$out/installed-files" || true
        exit 1
    fi
    local per_config
    per_config=$(cd "$prefix" && find "$libdir/cmake/wyr" -name 'wyrTargets-*.cmake' | wc -l)
    [[ $per_config == 1 ]] || fail "expected one $libdir/cmake/wyr/wyrTargets-<config>.cmake, found $per_config"
    echo "ok: installed tree has the $(wc -l <"$out/installed-files") expected files and one targets file per configuration"

    # Each library under its SONAME, its dev symlink pointing at it.
    local file soname
    for entry in core:wyr:1 "${libraries[@]}"; do
        IFS=: read -r lib_prefix name soversion <<<"$entry"
        if [[ $lib_prefix == core ]]; then
            file=libwyr.so.$soversion
        else
            file=libwyr-$name.so.$soversion
        fi
        [[ -f $prefix/$libdir/$file && ! -L $prefix/$libdir/$file ]] || fail "$file is not a regular file"
        soname=$("$readelf" -d "$prefix/$libdir/$file" | sed -n 's/.*(SONAME).*\[\(.*\)\].*/\1/p')
        [[ $soname == "$file" ]] || fail "$file has SONAME '$soname'"
        [[ $(readlink "$prefix/$libdir/${file%.*}") == "$file" ]] ||
            fail "${file%.*} does not point at $file"
    done
    echo "ok: every library is installed under its SONAME with its dev symlink"
}

check_pkg_config() {
    export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
    local entry lib_prefix name soversion
    for entry in "${libraries[@]}"; do
        IFS=: read -r lib_prefix name soversion <<<"$entry"
        pkg-config --exists --print-errors "wyr-$name" || fail "pkg-config cannot use wyr-$name.pc"
        [[ $(pkg-config --print-requires "wyr-$name") == wyr* ]] || fail "wyr-$name.pc does not require wyr"
    done
    local flags
    flags=$(pkg-config --cflags --libs wyr-xfixes) || fail "pkg-config --cflags --libs wyr-xfixes failed"
    echo "pkg-config --cflags --libs wyr-xfixes: $flags"
    # shellcheck disable=SC2086 # the flags are words
    "$cc" -std=c99 -pedantic -Wall -Wextra -Werror "${sanitizer_flags[@]}" "$here/client.c" \
        -o "$out/client" $flags || fail "client.c does not build against the installed tree"
    # The deliverable wyr-xfixes-0 is libwyr-xfixes.so.0.
    "$readelf" -d "$out/client" | grep -q '(NEEDED).*\[libwyr-xfixes\.so\.0\]' ||
        fail "the client does not need libwyr-xfixes.so.0"
    check_client_output "$out/client"
}

configure_consumer() {
    local build=$1
    shift
    local args=(-S "$here/consumer" -B "$build" -G "$generator" -DCMAKE_C_COMPILER="$cc"
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
    [[ -n $make_program ]] && args+=(-DCMAKE_MAKE_PROGRAM="$make_program")
    [[ -n $config ]] && args+=(-DCMAKE_BUILD_TYPE="$config")
    [[ $sanitize == 1 ]] && args+=(-DCMAKE_C_FLAGS="${sanitizer_flags[*]}")
    "$cmake" "${args[@]}" "$@"
}

check_cmake_package() {
    configure_consumer "$out/consumer" >"$out/consumer.log" 2>&1 ||
        { cat "$out/consumer.log"; fail "the consumer does not configure"; }
    "$cmake" --build "$out/consumer" >>"$out/consumer.log" 2>&1 ||
        { cat "$out/consumer.log"; fail "the consumer does not build"; }
    local found
    found=$(sed -n 's/^wyr_DIR:[A-Z]*=//p' "$out/consumer/CMakeCache.txt")
    [[ $found == "$prefix/$libdir/cmake/wyr" ]] || fail "the consumer found the package in '$found'"
    echo "ok: find_package(wyr COMPONENTS xfixes) found $found; wyr::xfixes builds the client"
    check_client_output "$out/consumer/client"

    if configure_consumer "$out/unknown" -DWYR_CONSUMER_COMPONENTS="xfixes;nosuch" \
        >"$out/unknown.log" 2>&1; then
        cat "$out/unknown.log"
        fail "find_package(wyr REQUIRED COMPONENTS xfixes nosuch) succeeded"
    fi
    grep -q 'no such wyr component: nosuch' "$out/unknown.log" ||
        { cat "$out/unknown.log"; fail "an unknown component fails without naming it"; }
    echo "ok: an unknown component fails: $(grep -o 'no such wyr component: .*' "$out/unknown.log" | head -1)"
}

install_tree
case $mode in
pkg-config)
    check_tree
    check_pkg_config
    ;;
cmake-package) check_cmake_package ;;
*) fail "unknown mode $mode" ;;
esac
