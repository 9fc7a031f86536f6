// wyr-gen: writes the public header and the source of one library.
#pragma once

#include "parse.h"

#include <string>

namespace wyrgen {

struct Output {
    std::string header;
    std::string source;
};

Output emit_library(const Extension &ext);

// The libFuzzer target that feeds every function of the library that reads
// a record.
std::string emit_fuzz_target(const Extension &ext);

} // namespace wyrgen
