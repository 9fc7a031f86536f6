// wyr-gen: what a description gives rise to, read off the model: which
// functions a library has and the C names of its records.  The emitters,
// the fuzz target and the reader's check that each generated name is
// declared once all ask these, so that they agree.
#pragma once

#include "model.h"

#include <string>

namespace wyrgen {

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

} // namespace wyrgen
