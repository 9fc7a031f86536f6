// wyr-gen: the records of the header: a C struct per layout, the
// static_asserts that pin it in the source, the iterator of a wire type,
// and a request's value-list record and cookie.
#include "emitter.h"

namespace {

// Where a record's C struct is rounded up past its fixed part on the wire
// (a 14-byte fixed part ending in a 16-bit count, in a struct aligned to
// 4), the first list starts inside the struct's tail: the doc says so and
// names the accessor that finds it, for `sizeof` would miss it.
std::string wire_size_note(const std::string &c_type, const wyrgen::Layout &layout,
                           const std::string &what, const std::string &accessor) {
    uint32_t rounded = (layout.size + layout.align - 1) / layout.align * layout.align;
    if (rounded == layout.size || what.empty()) {
        return "";
    }
    std::string at = std::to_string(layout.size);
    return " sizeof(" + c_type + ") is " + std::to_string(rounded) + ", but on the wire the "
           "fixed part is " + at + " bytes and " + what + " starts at byte " + at +
           (accessor.empty() ? "." : ": find it with " + accessor + ", not by sizeof.");
}

} // namespace

namespace wyrgen::emit_detail {

// A C struct of a layout's fields, and static_asserts that pin every
// offset and the size in the source.
void Emitter::struct_of(const std::string &c_type, const Layout &layout, bool declare) {
    if (declare) {
        types_ << "typedef struct " << c_type << " {\n";
        for (const Field &f : layout.fields) {
            if (f.is_pad()) {
                types_ << "    uint8_t " << f.name;
                if (f.pad > 1) {
                    types_ << "[" << f.pad << "]";
                }
                types_ << ";\n";
            } else {
                types_ << "    " << f.type->c_name << " " << f.name;
                if (f.array != 0) {
                    types_ << "[" << f.array << "]";
                }
                types_ << ";\n";
            }
        }
        types_ << "} " << c_type << ";\n\n";
    }
    uint32_t rounded = (layout.size + layout.align - 1) / layout.align * layout.align;
    asserts_ << "static_assert(sizeof(" << c_type << ") == " << rounded << ", \"" << c_type
             << " is laid out as on the wire\");\n";
    for (const Field &f : layout.fields) {
        asserts_ << "static_assert(offsetof(" << c_type << ", " << f.name << ") == " << f.offset
                 << ");\n";
    }
}

void Emitter::iterator_struct(const std::string &name, const std::string &element) {
    types_ << "typedef struct " << name << " {\n    " << element
           << " *data;\n    int32_t remaining;\n    int32_t index;\n} " << name << ";\n\n";
}

void Emitter::declare_type(const Type &t) {
    if (t.kind == TypeKind::Alias) {
        if (!t.shared) {
            types_ << "typedef " << t.alias_of->c_name << " " << t.c_name << ";\n\n";
        }
        declared("A " + t.c_name + " travels as a " + t.alias_of->c_name + ".");
    } else {
        struct_of(t.c_name, t.layout, !t.shared);
        std::string first = t.layout.lists.empty() ? "" : t.layout.lists.front().name;
        declared("The " + t.name + (t.kind == TypeKind::Variable ? " record's fixed part" : " record") +
                 ", laid out as on the wire" + follows(t.layout, false) +
                 wire_size_note(t.c_name, t.layout, first,
                                first.empty() ? "" : t.stem() + "_" + first));
    }
    if (exists::iterator(t) && !t.shared_iterator) {
        iterator_struct(t.iterator_name(), t.c_name);
        declared("A position in a list of " + t.c_name + ".");
    }
}

void Emitter::declare_request(const Request &r) {
    struct_of(request_type(r), r.layout, true);
    // A request's lists have accessors only where it has no reply.
    std::string first = r.value_list ? "its value list"
                        : r.layout.lists.empty() ? ""
                                                 : r.layout.lists.front().name;
    std::string accessor = r.value_list ? P_ + "_" + r.c_name + "_value_list"
                           : r.reply || first.empty()
                               ? ""
                               : P_ + "_" + r.c_name + "_" + first;
    declared("The " + r.name + " request's fixed part, laid out as on the wire" +
             follows(r.layout, r.value_list.has_value()) +
             wire_size_note(request_type(r), r.layout, first, accessor));
    if (r.value_list) {
        types_ << "typedef struct " << value_list_type(r) << " {\n";
        for (const ValueMember &m : r.value_list->members) {
            types_ << "    " << m.type->c_name << " " << m.name << ";\n";
        }
        types_ << "} " << value_list_type(r) << ";\n\n";
        uint32_t offset = 0;
        for (const ValueMember &m : r.value_list->members) {
            asserts_ << "static_assert(offsetof(" << value_list_type(r) << ", " << m.name
                     << ") == " << offset << ");\n";
            offset += m.type->size;
        }
        declared("The " + r.name + " value list unpacked: a member per bit of " +
                 r.value_list->mask->name + ", in bit order.");
    }
    if (r.reply) {
        types_ << "typedef struct " << cookie_type(r) << " {\n    uint32_t sequence;\n} "
               << cookie_type(r) << ";\n\n";
        declared("The cookie of the " + r.name + " request, which " + P_ + "_" + r.c_name +
                 "_reply takes.");
        struct_of(reply_type(r), r.reply->layout, true);
        declared("The " + r.name + " reply's fixed part, laid out as on the wire" +
                 follows(r.reply->layout, false));
    }
}

} // namespace wyrgen::emit_detail
