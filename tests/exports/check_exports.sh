#!/usr/bin/env bash
# check_exports.sh LIBRARY LIST SANITIZE [NM] [READELF]
#
# Checks one extension library:
#  (a) the dynamic symbols it defines are exactly the names in LIST (one name a
#      line; blank lines and text after '#' are ignored), leaving out the
#      symbols the linker itself adds;
#  (b) its NEEDED entries are exactly libwyr.so.1 and libc.so.6 (a library
#      without libc in NEEDED is rejected by distributions: it links against
#      the standard library like any other); with SANITIZE=1 the sanitizer
#      runtimes and the libraries they bring along are allowed too.
# Exits 77 (ctest SKIP) when LIST does not exist yet.
set -euo pipefail

if [[ $# -lt 3 ]]; then
    echo "usage: $0 LIBRARY LIST SANITIZE [NM] [READELF]" >&2
    exit 2
fi
library=$1
list=$2
sanitize=$3
nm=${4:-nm}
readelf=${5:-readelf}
name=$(basename "$library")

if [[ ! -f $list ]]; then
    echo "SKIP: $name: no export list $list yet"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
status=0

# Symbols the static linker defines in every shared object.
linker_symbols='_init|_fini|_edata|_end|__bss_start|__bss_start__|__bss_end__|_bss_end__|__end__|_etext|__etext|_DYNAMIC|_GLOBAL_OFFSET_TABLE_|__dso_handle|__TMC_END__|__data_start|data_start'
# What ASan instrumentation adds to an instrumented shared object: the
# one-definition-rule indicators of exported globals and its own bookkeeping.
sanitizer_symbols='__odr_asan[._].*|___asan_globals_registered|__asan_.*|__ubsan_.*|__sanitizer_.*'
ignored="^($linker_symbols)\$"
if [[ $sanitize == 1 ]]; then
    ignored="^($linker_symbols|$sanitizer_symbols)\$"
fi

# (a) Exported names.
sed -e 's/#.*//' -e 's/[[:space:]]//g' "$list" | { grep -v '^$' || true; } | sort >"$work/expected"
"$nm" -D --defined-only "$library" >"$work/nm"
awk 'NF >= 3 { sub(/@.*/, "", $3); print $3 }' "$work/nm" | { grep -E -v "$ignored" || true; } |
    sort >"$work/actual"

duplicates=$(uniq -d "$work/expected")
if [[ -n $duplicates ]]; then
    echo "FAIL: $list names these more than once:"
    sed 's/^/  /' <<<"$duplicates"
    status=1
fi
sort -u -o "$work/expected" "$work/expected"
if ! cmp -s "$work/expected" "$work/actual"; then
    echo "FAIL: the dynamic symbols of $name differ from $list"
    echo "  (-: listed but not exported, +: exported but not listed)"
    diff -U1 --label "$list" --label "$name" "$work/expected" "$work/actual" | sed 's/^/    /' || true
    status=1
else
    echo "ok: $name exports the $(wc -l <"$work/actual") names of $(basename "$list")"
fi

# (b) Dependencies.
"$readelf" -d "$library" >"$work/dynamic"
sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p' "$work/dynamic" | sort >"$work/needed"
allowed='^(libwyr\.so\.1|libc\.so\.6)$'
if [[ $sanitize == 1 ]]; then
    # -fsanitize=address,undefined adds the two runtimes, and a sanitizer build
    # links without --as-needed, so the C++ runtime libraries that CMake names
    # for the C++ objects of a library linked as C stay in NEEDED as well.
    allowed='^(libwyr\.so\.1|libc\.so\.6|libasan\.so\.[0-9]+|libubsan\.so\.[0-9]+|libstdc\+\+\.so\.6|libm\.so\.6|libgcc_s\.so\.1)$'
fi
unexpected=$({ grep -E -v "$allowed" "$work/needed" || true; })
missing=
for required in libwyr.so.1 libc.so.6; do
    grep -qxF "$required" "$work/needed" || missing+=" $required"
done
if [[ -n $unexpected || -n $missing ]]; then
    echo "FAIL: $name needs: $(tr '\n' ' ' <"$work/needed")"
    if [[ -n $unexpected ]]; then
        echo "  not allowed: $(tr '\n' ' ' <<<"$unexpected")"
    fi
    if [[ -n $missing ]]; then
        echo "  missing:$missing"
    fi
    echo "  required: libwyr.so.1 libc.so.6$([[ $sanitize == 1 ]] && echo '; the sanitizer runtimes are allowed besides')"
    status=1
else
    echo "ok: $name needs $(tr '\n' ' ' <"$work/needed")"
fi
exit $status
