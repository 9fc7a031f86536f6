// wyr-gen: which functions a description gives rise to, and the C names of
// its records (see derived.h).
#include "derived.h"

namespace wyrgen::exists {

bool request_sizeof(const Request &r) {
    return !r.layout.lists.empty() || r.value_list;
}

// A reply rules these out even when it has no lists itself, so a request with both lists and a
// reply keeps its _sizeof but gets no accessors.
bool request_accessors(const Request &r) {
    return request_sizeof(r) && !r.reply && !r.value_list;
}

// The reply is optional, so its presence is tested before its layout is read.
bool reply_accessors(const Request &r) {
    return r.reply && !r.reply->layout.lists.empty();
}

bool reply_sizeof(const Request &r) {
    return reply_accessors(r) && !request_sizeof(r);
}

bool list_pointer(const List &l) {
    return l.element->kind != TypeKind::Variable;
}

bool list_end(const List &l) {
    return l.element->is_plain();
}

// Defined as the negation of list_end, so a list gets exactly one of _end and _iterator.
bool list_iterator(const List &l) {
    return !list_end(l);
}

bool iterator(const Type &t) {
    return t.iterator || t.kind == TypeKind::Variable;
}

bool steps_here(const Type &t) {
    return t.local && iterator(t);
}

} // namespace wyrgen::exists

namespace wyrgen::names {

std::string stem(const Extension &ext, const Request &r) {
    return "wyr_" + ext.prefix + "_" + r.c_name;
}

// An event and a request with equal c_name share this stem; only suffixes such as _event_t and
// _request_t keep their record names apart.
std::string stem(const Extension &ext, const Event &ev) {
    return "wyr_" + ext.prefix + "_" + ev.c_name;
}

std::string request_type(const Extension &ext, const Request &r) {
    return stem(ext, r) + "_request_t";
}

// Builds the name even when r has no reply, so a caller must test r.reply itself, as
// declare_request does.
std::string reply_type(const Extension &ext, const Request &r) {
    return stem(ext, r) + "_reply_t";
}

std::string value_list_type(const Extension &ext, const Request &r) {
    return stem(ext, r) + "_value_list_t";
}

std::string event_type(const Extension &ext, const Event &ev) {
    return stem(ext, ev) + "_event_t";
}

} // namespace wyrgen::names
