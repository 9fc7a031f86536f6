#!/usr/bin/env bash
# shellcheck disable=SC2154 # SETTINGS defines work_dir, libdir, cc and the rest
# check_xvmc.sh SETTINGS [CONFIG]
#
# XvMC's tie to XVideo, as an installed tree gives it.  Installs the build
# tree into a fresh <work_dir>/prefix-xvmc, then builds and runs
# xvmc_client.c, which walks XvMC's subpicture types with XVideo's
# image-format steps, twice: with `pkg-config --cflags --libs wyr-xvmc` alone
# and through find_package(wyr COMPONENTS xvmc) with wyr::xvmc alone
# (xvmc_consumer/).  Both must build without naming XVideo and print the two
# ids and the walk's end.  libwyr-xvmc itself must still need only the core
# and libc.  SETTINGS is the settings.sh that tests/install/tests.cmake
# writes into the build tree.
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: $0 SETTINGS [CONFIG]" >&2
    exit 2
fi
# shellcheck source=/dev/null
source "$1"
config=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=$work_dir/prefix-xvmc
out=$work_dir/xvmc
readelf=${readelf:-readelf}
export LC_ALL=C

fail() {
    echo "FAIL: $*"
    exit 1
}

sanitizer_flags=()
if [[ $sanitize == 1 ]]; then
    # An instrumented library needs the ASan runtime loaded first.
    sanitizer_flags=('-fsanitize=address,undefined')
fi
core_pc_path=
core_lib_path=
if [[ $core_kind == platform ]]; then
    core_pc_path=:$platform_core_pc_dir
    core_lib_path=:$(dirname "$platform_core_library")
fi

rm -rf "$prefix" "$out"
mkdir -p "$out"
install_args=(--install "$build_dir" --prefix "$prefix")
[[ -n $config ]] && install_args+=(--config "$config")
env -u DESTDIR "$cmake" "${install_args[@]}" >"$out/install.log" 2>&1 ||
    { cat "$out/install.log"; fail "cmake --install failed"; }
echo "ok: installed into $prefix"

# The library itself needs the core and libc, and not XVideo's library.
library=$(find "$prefix/$libdir" -name 'libwyr-xvmc.so.*' -type f | head -n 1)
[[ -n $library ]] || fail "no libwyr-xvmc.so.* in $prefix/$libdir"
needed=$("$readelf" -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
if [[ $sanitize == 0 && $needed != *libwyr.so.1* ]]; then
    fail "$library needs '$needed', without libwyr.so.1"
fi
[[ $needed != *libwyr-xv.so* ]] || fail "$library needs XVideo's library: '$needed'"
echo "ok: $library needs $needed"

expected=$'0x32315659\n0x59565955\n288'
check_output() {
    local output
    output=$(LD_LIBRARY_PATH=$prefix/$libdir$core_lib_path "$1") || fail "$1 exited with status $?"
    [[ $output == "$expected" ]] || fail "$1 printed '$output', expected '$expected'"
    echo "ok: $1 walked both subpicture types"
}

# pkg-config wyr-xvmc alone: Requires brings wyr-xv.  The flags are read
# into an array, one word each, so that a prefix with a space survives.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig$core_pc_path
pc_flags=$(pkg-config --cflags --libs wyr-xvmc) || fail "pkg-config --cflags --libs wyr-xvmc failed"
echo "pkg-config --cflags --libs wyr-xvmc: $pc_flags"
[[ $pc_flags == *-lwyr-xv\ * || $pc_flags == *-lwyr-xv ]] || fail "wyr-xvmc does not bring -lwyr-xv"
flags=()
while IFS= read -r -d '' word; do
    flags+=("$word")
done < <(pkg-config --cflags --libs wyr-xvmc | xargs printf '%s\0')
"$cc" -std=c99 -pedantic -Wall -Wextra -Werror "${sanitizer_flags[@]}" "$here/xvmc_client.c" \
    -o "$out/pkg-config-client" "${flags[@]}" || fail "the client does not build with pkg-config wyr-xvmc"
check_output "$out/pkg-config-client"

# find_package(wyr COMPONENTS xvmc) and wyr::xvmc alone.
consumer_args=(-S "$here/xvmc_consumer" -B "$out/consumer" -G "$generator"
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
[[ -n $make_program ]] && consumer_args+=(-DCMAKE_MAKE_PROGRAM="$make_program")
[[ -n $config ]] && consumer_args+=(-DCMAKE_BUILD_TYPE="$config")
[[ $sanitize == 1 ]] && consumer_args+=(-DCMAKE_C_FLAGS="${sanitizer_flags[*]}")
"$cmake" "${consumer_args[@]}" >"$out/consumer.log" 2>&1 ||
    { cat "$out/consumer.log"; fail "the consumer does not configure"; }
"$cmake" --build "$out/consumer" >>"$out/consumer.log" 2>&1 ||
    { cat "$out/consumer.log"; fail "the consumer does not build with wyr::xvmc alone"; }
check_output "$out/consumer/xvmc_client"
