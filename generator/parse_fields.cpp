// wyr-gen: the fields and pads of a record, laid out at their offsets,
// and the check of a record's stated size.
#include "parser.h"

#include <algorithm>

namespace wyrgen::parse_detail {

namespace {

// Turns a table's field entries into a record's fixed part. Each entry is read on its own first,
// then placed at a running offset that grows by the bytes of every field or pad added. A stated
// offset or size never moves anything: it is compared with the computed one, and a mismatch is
// reported as an error. Header fields supplied by the code take the same placing path as described
// ones, so both get the same checks.
constexpr uint64_t max_fixed_part = 0x7FFFFFFF;

} // namespace

// One entry of a field list: a named field of a type, or a pad.
Field Parser::field_of(const toml::table &entry, int &pad_number) {
    // The offset is still unset on return; add_field assigns it. pad_number is the caller's
    // counter, so pad names keep counting up over several calls that share it.
    Field f;
    f.where = where_of(file_, entry);
    if (entry.get("pad") != nullptr) {
        only_keys(entry, Table::Pad);
        f.pad = number_at(entry, "pad");
        if (f.pad == 0) {
            fail(f.where, "a pad must be at least one byte");
        }
        f.name = "pad" + std::to_string(pad_number++);
        f.type = nullptr;
    } else {
        only_keys(entry, Table::Field);
        f.name = string_at(entry, "name");
        if (auto count = optional_number(entry, "count")) {
            // Zero is refused because add_field reads an array of 0 as a single value.
            if (*count == 0) {
                fail(where_of(file_, *entry.get("count")),
                     "a fixed array has at least one element");
            }
            f.array = *count;
        }
        check_identifier(f.name, f.where, "field name");
        // Reserves pad0, pad12 and the like, since the duplicate check in add_field skips pads and
        // would miss the clash. Plain "pad" or "pad_x" stays allowed.
        if (f.name.size() > 3 && f.name.compare(0, 3, "pad") == 0 &&
            f.name.find_first_not_of("0123456789", 3) == std::string::npos) {
            fail(f.where, "field name '" + f.name + "' is of the form padN that the pads take");
        }
        f.type = resolve(string_at(entry, "type"), f.where);
        if (f.type->kind == TypeKind::Variable) {
            fail(f.where, "field '" + f.name + "' has a variable-size type");
        }
    }
    f.stated_offset = optional_number(entry, "at");
    return f;
}

// Lays out a list of field entries from `offset` on.
void Parser::parse_fields(const toml::table &t, Layout &layout, uint32_t offset, int &pad_number) {
    // offset is a by-value copy, so the caller does not see it advance; parse_event takes the end
    // from the last field instead.
    const toml::array *fields = array_at(t, "fields");
    if (fields == nullptr) {
        return;
    }
    for (const auto &node : *fields) {
        add_field(layout, field_of(table_of(node), pad_number), offset);
    }
}

void Parser::add_field(Layout &layout, Field f, uint32_t &offset) {
    for (const Field &other : layout.fields) {
        if (!other.is_pad() && !f.is_pad() && other.name == f.name) {
            fail(f.where, "field '" + f.name + "' is named twice");
        }
    }
    // With offset 6, "at = 4" overlaps and "at = 8" lacks a pad of 2; only "at = 6" passes.
    if (f.stated_offset) {
        if (*f.stated_offset < offset) {
            fail(f.where, (f.is_pad() ? std::string("pad") : "field '" + f.name + "'") +
                              " at " + std::to_string(*f.stated_offset) +
                              " overlaps the bytes before it, which end at " +
                              std::to_string(offset));
        }
        if (*f.stated_offset > offset) {
            fail(f.where, (f.is_pad() ? std::string("pad") : "field '" + f.name + "'") +
                              " stated at " + std::to_string(*f.stated_offset) +
                              " but the bytes before it end at " + std::to_string(offset) +
                              ": a pad of " + std::to_string(*f.stated_offset - offset) +
                              " is missing");
        }
    }
    // Alignment is never filled in silently: a 4-byte type at offset 6 fails, as 6 % 4 is 2. A pad
    // may start at any byte.
    uint32_t align = f.is_pad() ? 1 : f.type->align;
    if (offset % align != 0) {
        fail(f.where, "field '" + f.name + "' at " + std::to_string(offset) +
                          " is not aligned to its type's " + std::to_string(align) + " bytes");
    }
    // Counted in 64 bits, so that a wide array or pad cannot wrap the
    // offsets; a fixed part must fit the int that _sizeof returns.
    uint64_t units = f.is_pad() ? f.pad : uint64_t{f.type->size} * (f.array != 0 ? f.array : 1);
    // A u32 array of 0x40000000 elements gives 0x100000000 bytes, which 32 bits would wrap to 0;
    // here it is rejected.
    if (offset + units > max_fixed_part) {
        fail(f.where, (f.is_pad() ? std::string("pad") : "field '" + f.name + "'") +
                          " ends past byte " + std::to_string(max_fixed_part) +
                          ", more than a record's size can hold");
    }
    f.offset = offset;
    offset += f.bytes();
    layout.align = std::max(layout.align, align);
    layout.fields.push_back(std::move(f));
}

// The pointer refers into layout.fields, so adding another field may invalidate it. Pads are not
// found by name.
const Field *Parser::find_field(const Layout &layout, const std::string &name) {
    for (const Field &f : layout.fields) {
        if (!f.is_pad() && f.name == name) {
            return &f;
        }
    }
    return nullptr;
}

// Advances the caller's offset, ready for the next field.
void Parser::header_field(Layout &layout, const char *name, const char *type, uint32_t &offset) {
    Field f;
    f.where = layout.where;
    f.name = name;
    f.type = resolve(type, layout.where);
    add_field(layout, f, offset);
}

// The size key is required, and the computed size is not rounded up to the alignment, so trailing
// bytes need an explicit pad.
void Parser::check_size(const toml::table &t, Layout &layout, uint32_t computed) {
    layout.size = computed;
    layout.stated_size = number_at(t, "size");
    if (layout.stated_size != computed) {
        fail(where_of(file_, *t.get("size")),
             "stated size " + std::to_string(layout.stated_size) +
                 " disagrees with the layout, which is " + std::to_string(computed) + " bytes");
    }
}

} // namespace wyrgen::parse_detail
