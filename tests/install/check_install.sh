#!/usr/bin/env bash
# shellcheck disable=SC2154 # SETTINGS defines work_dir, libdir, cc and the rest
# check_install.sh SETTINGS MODE [CONFIG]
#
# SETTINGS is the settings.sh that tests/install/tests.cmake writes into the
# build tree.  The first four modes install the build tree into a fresh
# <work_dir>/prefix-MODE, then:
#   pkg-config     checks the installed tree file by file (every header,
#                  library, dev symlink, pkg-config and package file exactly
#                  once, nothing else; the stand-in core only when the
#                  libraries link against it, and then with the one line the
#                  install says about it), each library's SONAME, and builds
#                  and runs client.c with `pkg-config --cflags --libs wyr-xfixes`;
#   cmake-package  builds and runs client.c through consumer/CMakeLists.txt
#                  (find_package(wyr COMPONENTS xfixes)) and checks that an
#                  unknown component fails the configure step;
#   example        builds examples/standin_client.c with `pkg-config --cflags
#                  --libs wyr-xfixes wyr-sync`, runs it and compares its output
#                  with standin_client.expected (skipped, status 77, when the
#                  stand-in is not installed).
#   xvmc           checks XvMC's tie to XVideo: libwyr-xvmc needs the core
#                  and libc, not XVideo's library, and xvmc_client.c, which
#                  walks XvMC's subpicture types with XVideo's image-format
#                  steps, builds and runs with `pkg-config --cflags --libs
#                  wyr-xvmc` alone and through xvmc_consumer/
#                  (find_package(wyr COMPONENTS xvmc), wyr::xvmc alone);
#   platform-core  configures the source tree against scratch prefixes, each
#                  time without the tests and with GoogleTest hidden: one
#                  holding a fake platform core (fake_core.c, with a wyr.pc),
#                  which is chosen, and builds and installs there without
#                  laying out a stand-in, then installs the same build into a
#                  prefix of its own, whose files name no path of the core's
#                  prefix and whose CMake package finds a core laid out
#                  elsewhere at the consumer's configure step (through
#                  CMAKE_PREFIX_PATH and through PKG_CONFIG_PATH); one holding
#                  the stand-in of this build
#                  and one holding a stand-in of an older install, which are
#                  both passed over; and WYR_CORE=standin, which overrides.
set -euo pipefail

if [[ $# -lt 2 ]]; then
    echo "usage: $0 SETTINGS pkg-config|cmake-package|example|xvmc|platform-core [CONFIG]" >&2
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

# pkg_config_words ARRAY ARGS...: pkg-config's output split into words the way
# a shell splits it (pkg-config escapes a space in a path with a backslash),
# into the array ARRAY, without evaluating it.
pkg_config_words() {
    local -n words=$1
    shift
    local output
    output=$(pkg-config "$@") || return 1
    mapfile -d '' -t words < <(xargs -r printf '%s\0' <<<"$output")
}

# With the platform's core, the installed tree finds it where it lies.
core_pc_path=
core_lib_path=
if [[ $core_kind == platform ]]; then
    core_pc_path=:$platform_core_pc_dir
    core_lib_path=:$(dirname "$platform_core_library")
fi

# The client prints the wire name from wyr_xfixes_id and nothing else.
check_client_output() {
    local output
    output=$(LD_LIBRARY_PATH=$prefix/$libdir$core_lib_path "$1") || fail "$1 exited with status $?"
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
        if [[ $core_kind == standin ]]; then
            echo "$includedir/wyr/wyr_standin.h"
            echo "$libdir/libwyr.so"
            echo "$libdir/libwyr.so.1"
            echo "$libdir/pkgconfig/wyr.pc"
        fi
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
    local file soname entries=("${libraries[@]}")
    [[ $core_kind == standin ]] && entries+=(core:wyr:1)
    for entry in "${entries[@]}"; do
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

    # One line about the stand-in, exactly when it was laid out.
    local said
    said=$(grep -c 'is the stand-in core connection library.*talks to no X server' "$out/install.log" || true)
    if [[ $core_kind == standin ]]; then
        [[ $said == 1 ]] || { cat "$out/install.log"; fail "the install said $said lines about the stand-in"; }
        echo "ok: the install says: $(grep 'is the stand-in core' "$out/install.log")"
    else
        [[ $said == 0 ]] || fail "the install speaks of a stand-in it did not lay out"
    fi
}

check_pkg_config() {
    export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig$core_pc_path
    local entry lib_prefix name soversion
    for entry in "${libraries[@]}"; do
        IFS=: read -r lib_prefix name soversion <<<"$entry"
        pkg-config --exists --print-errors "wyr-$name" || fail "pkg-config cannot use wyr-$name.pc"
        [[ $(pkg-config --print-requires "wyr-$name") == wyr* ]] || fail "wyr-$name.pc does not require wyr"
    done
    local flags
    pkg_config_words flags --cflags --libs wyr-xfixes || fail "pkg-config --cflags --libs wyr-xfixes failed"
    echo "pkg-config --cflags --libs wyr-xfixes: ${flags[*]}"
    "$cc" -std=c99 -pedantic -Wall -Wextra -Werror "${sanitizer_flags[@]}" "$here/client.c" \
        -o "$out/client" "${flags[@]}" || fail "client.c does not build against the installed tree"
    # The deliverable wyr-xfixes-0 is libwyr-xfixes.so.0.
    "$readelf" -d "$out/client" | grep -q '(NEEDED).*\[libwyr-xfixes\.so\.0\]' ||
        fail "the client does not need libwyr-xfixes.so.0"
    check_client_output "$out/client"
}

# configure_consumer BUILD [SETTINGS...]: a CMake client of the installed
# tree, from consumer/ or the directory that $consumer names.
configure_consumer() {
    local build=$1
    shift
    local args=(-S "$here/${consumer:-consumer}" -B "$build" -G "$generator" -DCMAKE_C_COMPILER="$cc"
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

# The example client from the installed tree, through pkg-config.
check_example() {
    export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
    local flags output
    pkg_config_words flags --cflags --libs wyr-xfixes wyr-sync || fail "pkg-config wyr-xfixes wyr-sync failed"
    "$cc" -std=c99 -pedantic -Wall -Wextra -Werror -Wstrict-prototypes "${sanitizer_flags[@]}" \
        "$source_dir/examples/standin_client.c" -o "$out/standin_client" "${flags[@]}" ||
        fail "examples/standin_client.c does not build against the installed tree"
    output=$(LD_LIBRARY_PATH=$prefix/$libdir "$out/standin_client") || fail "the example exited with status $?"
    if ! diff -u --label expected --label printed "$here/standin_client.expected" - <<<"$output"; then
        fail "the example printed something else"
    fi
    echo "ok: the example built with pkg-config --cflags --libs wyr-xfixes wyr-sync printed:"
    echo "$output"
}

# XvMC steps its subpicture types with XVideo's functions: a client that
# names XvMC alone gets XVideo's library too, from wyr-xvmc.pc's Requires and
# from wyr::xvmc's link interface, while libwyr-xvmc itself does not need it.
check_xvmc() {
    local library needed
    library=$(find "$prefix/$libdir" -name 'libwyr-xvmc.so.*' -type f | head -n 1)
    [[ -n $library ]] || fail "no libwyr-xvmc.so.* in $prefix/$libdir"
    needed=$("$readelf" -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
    if [[ $sanitize == 0 && $needed != *libwyr.so.1* ]]; then
        fail "$library needs '$needed', without libwyr.so.1"
    fi
    [[ $needed != *libwyr-xv.so* ]] || fail "$library needs XVideo's library: '$needed'"
    echo "ok: $library needs $needed"

    local expected=$'0x32315659\n0x59565955\n288' output flags
    export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig$core_pc_path
    pkg_config_words flags --cflags --libs wyr-xvmc || fail "pkg-config --cflags --libs wyr-xvmc failed"
    echo "pkg-config --cflags --libs wyr-xvmc: ${flags[*]}"
    [[ " ${flags[*]} " == *" -lwyr-xv "* ]] || fail "wyr-xvmc does not bring -lwyr-xv"
    "$cc" -std=c99 -pedantic -Wall -Wextra -Werror "${sanitizer_flags[@]}" "$here/xvmc_client.c" \
        -o "$out/pkg-config-client" "${flags[@]}" || fail "the client does not build with pkg-config wyr-xvmc"
    consumer=xvmc_consumer configure_consumer "$out/consumer" >"$out/consumer.log" 2>&1 ||
        { cat "$out/consumer.log"; fail "the consumer does not configure"; }
    "$cmake" --build "$out/consumer" >>"$out/consumer.log" 2>&1 ||
        { cat "$out/consumer.log"; fail "the consumer does not build with wyr::xvmc alone"; }
    local client
    for client in "$out/pkg-config-client" "$out/consumer/xvmc_client"; do
        output=$(LD_LIBRARY_PATH=$prefix/$libdir$core_lib_path "$client") || fail "$client exited with status $?"
        [[ $output == "$expected" ]] || fail "$client printed '$output', expected '$expected'"
        echo "ok: $client walked both subpicture types"
    done
}

# Configure the source tree in <work_dir>/platform-core/NAME against PREFIX,
# without the tests and with GoogleTest out of find_package's reach, as a
# packager builds it; the log is NAME.log.
configure_against() {
    local name=$1 target_prefix=$2
    shift 2
    local build=$out/$name
    local args=(-S "$source_dir" -B "$build" -G "$generator" -DCMAKE_C_COMPILER="$cc"
        -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_INSTALL_PREFIX="$target_prefix"
        -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_BUILD_TYPE=Release)
    [[ -n $make_program ]] && args+=(-DCMAKE_MAKE_PROGRAM="$make_program")
    env -u PKG_CONFIG_PATH "$cmake" "${args[@]}" "$@" >"$out/$name.log" 2>&1 ||
        { cat "$out/$name.log"; fail "$name: the configure step failed"; }
}

# A core with a wyr.pc in PREFIX: libwyr.so.1, libwyr.so and lib/pkgconfig/wyr.pc
# (whose prefix has its spaces escaped, as pkg-config reads them).
lay_out_fake_core() {
    local target_prefix=$1
    shift
    mkdir -p "$target_prefix/$libdir/pkgconfig"
    "$cc" -std=c99 -Wall -Wextra -Werror -shared -fPIC -fvisibility=hidden -I"$source_dir/include" \
        -Wl,-soname,libwyr.so.1 "$@" "$here/fake_core.c" -o "$target_prefix/$libdir/libwyr.so.1" ||
        fail "fake_core.c does not build"
    ln -s libwyr.so.1 "$target_prefix/$libdir/libwyr.so"
    cat >"$target_prefix/$libdir/pkgconfig/wyr.pc" <<PC
prefix=${target_prefix// /\\ }
libdir=\${prefix}/$libdir
includedir=\${prefix}/include

Name: wyr
Description: A core connection library
Version: 1.0
Libs: -L\${libdir} -lwyr
Cflags: -I\${includedir}
PC
}

check_platform_core() {
    rm -rf "$out"
    mkdir -p "$out"
    local platform=$out/prefix-platform
    lay_out_fake_core "$platform"
    (cd "$platform" && find . -type f -o -type l | sort | xargs sha256sum) >"$out/platform-before"

    configure_against platform "$platform"
    grep -q "Core connection library: the platform's, $platform/$libdir/libwyr.so.1" "$out/platform.log" ||
        { cat "$out/platform.log"; fail "the configure step did not choose the core in $platform"; }
    echo "ok: the configure step chose $platform/$libdir/libwyr.so.1"
    "$cmake" --build "$out/platform" -j 4 >>"$out/platform.log" 2>&1 ||
        { cat "$out/platform.log"; fail "the build against the fake core failed"; }
    [[ ! -e $out/platform/core ]] || fail "the stand-in was built though the libraries do not use it"
    "$cmake" --install "$out/platform" >"$out/platform-install.log" 2>&1 ||
        { cat "$out/platform-install.log"; fail "the install into $platform failed"; }
    ! grep -q 'stand-in' "$out/platform-install.log" || fail "the install speaks of a stand-in"

    # The fake core's files are as they were; no stand-in file was added.
    (cd "$platform" && sha256sum -c --quiet "$out/platform-before") || fail "the install changed the fake core"
    local added
    added=$(cd "$platform" && find . \( -name 'libwyr.so*' -o -name wyr.pc -o -name wyr_standin.h \) | sort)
    [[ $added == $'./'"$libdir"$'/libwyr.so\n./'"$libdir"$'/libwyr.so.1\n./'"$libdir"'/pkgconfig/wyr.pc' ]] ||
        fail "core files in $platform after the install:"$'\n'"$added"
    [[ -f $platform/$libdir/libwyr-xfixes.so.0 ]] || fail "libwyr-xfixes.so.0 was not installed"
    echo "ok: the install laid out the libraries and left the fake core's libwyr.so.1 and wyr.pc alone"

    # A client of the installed tree links and runs with the fake core.
    local flags output
    PKG_CONFIG_PATH=$platform/$libdir/pkgconfig pkg_config_words flags --cflags --libs wyr-xfixes ||
        fail "pkg-config wyr-xfixes fails against the fake core"
    "$cc" -std=c99 -Wall -Wextra -Werror "$here/client.c" -o "$out/client" "${flags[@]}" ||
        fail "client.c does not build against the fake core"
    output=$(LD_LIBRARY_PATH=$platform/$libdir "$out/client") || fail "the client exited with status $?"
    [[ $output == XFIXES ]] || fail "the client printed '$output'"
    echo "ok: client.c built with pkg-config against the fake core and ran"
    prefix=$platform
    configure_consumer "$out/consumer" >"$out/consumer.log" 2>&1 &&
        "$cmake" --build "$out/consumer" >>"$out/consumer.log" 2>&1 ||
        { cat "$out/consumer.log"; fail "find_package(wyr COMPONENTS xfixes) does not build the client"; }
    "$readelf" -d "$out/consumer/client" | grep -q '(NEEDED).*\[libwyr-xfixes\.so\.0\]' ||
        fail "the consumer does not need libwyr-xfixes.so.0"
    grep -rqF "$platform/$libdir/libwyr.so.1" "$out/consumer" ||
        fail "find_package(wyr) does not link the fake core as wyr::core"
    echo "ok: find_package(wyr COMPONENTS xfixes) builds the client with the fake core as wyr::core"

    # The same build installed into a prefix of its own, apart from the core:
    # no installed file names the prefix where the build found the core, and
    # a consumer finds a core elsewhere (a moved one) through CMAKE_PREFIX_PATH
    # and through PKG_CONFIG_PATH.
    local apart=$out/prefix-apart moved=$out/prefix-moved-core
    env -u DESTDIR "$cmake" --install "$out/platform" --prefix "$apart" >"$out/apart-install.log" 2>&1 ||
        { cat "$out/apart-install.log"; fail "the install into $apart failed"; }
    [[ ! -e $apart/$libdir/libwyr.so.1 ]] || fail "the install into $apart laid out a core"
    local naming
    naming=$(grep -rlF "$platform" "$apart" || true)
    [[ -z $naming ]] || fail "installed files name the core's prefix $platform:"$'\n'"$naming"
    echo "ok: no file installed into $apart names $platform"
    lay_out_fake_core "$moved"
    local via
    for via in CMAKE_PREFIX_PATH PKG_CONFIG_PATH; do
        prefix=$apart
        (
            if [[ $via == PKG_CONFIG_PATH ]]; then
                export PKG_CONFIG_PATH=$moved/$libdir/pkgconfig
                configure_consumer "$out/consumer-$via"
            else
                unset PKG_CONFIG_PATH
                configure_consumer "$out/consumer-$via" -DCMAKE_PREFIX_PATH="$apart;$moved"
            fi
        ) >"$out/consumer-$via.log" 2>&1 &&
            "$cmake" --build "$out/consumer-$via" >>"$out/consumer-$via.log" 2>&1 ||
            { cat "$out/consumer-$via.log"; fail "find_package(wyr) with the core found through $via fails"; }
        grep -rqF --exclude=CMakeCache.txt "$moved/$libdir/libwyr.so.1" "$out/consumer-$via" ||
            fail "the consumer found through $via does not link the moved core"
        output=$(LD_LIBRARY_PATH=$apart/$libdir:$moved/$libdir "$out/consumer-$via/client") ||
            fail "the consumer found through $via exited with status $?"
        [[ $output == XFIXES ]] || fail "the consumer found through $via printed '$output'"
        echo "ok: find_package(wyr) from $apart links and runs with the core in $moved, found through $via"
    done
    # With no core in reach (the system's directories left out), the package says what it missed.
    if (
        unset PKG_CONFIG_PATH
        export PKG_CONFIG_LIBDIR=$out/no-pkgconfig
        configure_consumer "$out/consumer-no-core" -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF \
            -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF
    ) >"$out/consumer-no-core.log" 2>&1; then
        fail "find_package(wyr) succeeded with no core in reach"
    fi
    grep -q 'core connection library libwyr.so.1 was not found' "$out/consumer-no-core.log" ||
        { cat "$out/consumer-no-core.log"; fail "find_package(wyr) without a core fails without saying why"; }
    echo "ok: with no core in reach, find_package(wyr) fails: the core connection library libwyr.so.1 was not found"

    configure_against override "$platform" -DWYR_CORE=standin
    grep -q 'Core connection library: the stand-in built here' "$out/override.log" ||
        { cat "$out/override.log"; fail "WYR_CORE=standin did not choose the stand-in"; }
    echo "ok: WYR_CORE=standin chooses the stand-in over the fake core"

    # Stand-ins of this project in the install prefix are passed over: one
    # installed from this build tree (marked in its wyr.pc), and one shaped
    # like an install from before the C interface (no mark).
    local old=$out/prefix-old-standin
    lay_out_fake_core "$old" -DWYR_FAKE_OLD_STANDIN
    configure_against old "$old"
    grep -q "passing over $old/$libdir/libwyr.so.1, a stand-in" "$out/old.log" ||
        { cat "$out/old.log"; fail "the configure step did not pass over the old stand-in in $old"; }
    ! grep -q "the platform's, $old/" "$out/old.log" || fail "an old stand-in was taken for the platform's core"
    echo "ok: a stand-in installed before the C interface is passed over"
    if [[ $core_kind == standin ]]; then
        local ours=$out/prefix-standin
        env -u DESTDIR "$cmake" --install "$build_dir" --prefix "$ours" >"$out/ours-install.log" 2>&1 ||
            { cat "$out/ours-install.log"; fail "cmake --install into $ours failed"; }
        configure_against ours "$ours"
        grep -q "passing over $ours/$libdir/pkgconfig/wyr.pc, a stand-in" "$out/ours.log" ||
            { cat "$out/ours.log"; fail "the configure step did not pass over the stand-in's wyr.pc"; }
        grep -q "passing over $ours/$libdir/libwyr.so.1, a stand-in" "$out/ours.log" ||
            { cat "$out/ours.log"; fail "the configure step did not pass over the stand-in's libwyr.so.1"; }
        ! grep -q "the platform's, $ours/" "$out/ours.log" || fail "our own stand-in was taken for the platform's core"
        echo "ok: the stand-in that this build installs is passed over"
    fi
}

case $mode in
pkg-config)
    install_tree
    check_tree
    check_pkg_config
    ;;
cmake-package)
    install_tree
    check_cmake_package
    ;;
example)
    if [[ $core_kind != standin ]]; then
        echo "skipped: the libraries link against the platform's core; the stand-in is not installed"
        exit 77
    fi
    install_tree
    check_example
    ;;
xvmc)
    install_tree
    check_xvmc
    ;;
platform-core) check_platform_core ;;
*) fail "unknown mode $mode" ;;
esac
