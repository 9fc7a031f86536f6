// wyr-gen: writes the public header and the source of one library, its
// fuzz target and its manifest.
#pragma once

#include "derived.h"
#include "parse.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wyrgen {

struct Output {
    std::string header;
    std::string source;
};

Output emit_library(const Extension &ext);

// One case of a library's fuzz target: the function that feeds one record
// kind, and the key that selects it.  An input leads with the key (two
// bytes, little-endian); the key is derived from the name alone, so that a
// case keeps its key, and the corpus its meaning, when others come or go.
struct FuzzCase {
    std::string name;     // e.g. reply_of_connect, list_of_wyr_xv_format
    uint16_t key = 0;
    uint32_t element = 0; // a list of fixed-size records: their size; else 0

    std::string key_text() const; // 0x followed by four hex digits
};

// The cases in the order the target defines them.  Two names of one library
// whose keys collide reject the description (DescriptionError naming both).
std::vector<FuzzCase> fuzz_cases(const Extension &ext);

// The libFuzzer target that feeds every function of the library that reads
// a record; empty when the library has no such function.
std::string emit_fuzz_target(const Extension &ext);

// The facts of a description that the build and the scripts need, one per
// line as `key value` (see the top of manifest.cpp).
std::string emit_manifest(const Extension &ext);

} // namespace wyrgen
