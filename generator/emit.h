// wyr-gen: writes the public header and the source of one library, its
// fuzz target and its manifest.
#pragma once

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

// What a description gives rise to.  The library's emitters and the fuzz
// target's ask these, so that both agree on which functions exist.
namespace exists {

// A request laid out in memory has a _sizeof: it has lists or a value list.
bool request_sizeof(const Request &r);
// ... and accessors for its lists: a request without a reply or value list.
bool request_accessors(const Request &r);
// A reply with lists has accessors for them.
bool reply_accessors(const Request &r);
// ... and its own _sizeof when the request has none (the names would clash).
bool reply_sizeof(const Request &r);
// The accessors of one list: a pointer to its first element unless its
// records vary in size; then _length; then _end for scalars and aliases,
// _iterator for records.
bool list_pointer(const List &l);
bool list_end(const List &l);
bool list_iterator(const List &l);
// A type that has an iterator type: one marked so, or a variable-size record.
bool iterator(const Type &t);
// A type whose _next and _end this library defines.
bool steps_here(const Type &t);

} // namespace exists

// The C names of a description's records and functions.
namespace names {

std::string stem(const Extension &ext, const Request &r);  // wyr_<prefix>_<c_name>
std::string stem(const Extension &ext, const Event &ev);
std::string request_type(const Extension &ext, const Request &r);
std::string reply_type(const Extension &ext, const Request &r);
std::string value_list_type(const Extension &ext, const Request &r);
std::string event_type(const Extension &ext, const Event &ev);

} // namespace names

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
