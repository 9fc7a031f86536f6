// wyr-gen: a wire type: an alias of a scalar, a fixed-size record, or a
// variable-size record with lists.
#include "parser.h"

#include <algorithm>

namespace wyrgen::parse_detail {

// Fills one Type from either an alias or a record table, then registers it. Registration comes
// last, so local_types_ does not yet hold the type while its own fields and lists are read.
void Parser::parse_type(const toml::table &t) {
    only_keys(t, t.get("alias") != nullptr ? Table::Alias : Table::Record);
    auto type = std::make_unique<Type>();
    type->where = where_of(file_, t);
    type->name = string_at(t, "name");
    check_identifier(type->name, type->where, "type name");
    if (local_types_.count(type->name) != 0) {
        fail(type->where, "type '" + type->name + "' is declared twice");
    }
    type->c_name = "wyr_" + ext_.prefix + "_" + type->name + "_t";
    type->local = true;
    type->doc = doc_of(t);
    type->iterator = flag_at(t, "iterator");
    type->shared = flag_at(t, "shared");
    type->shared_iterator = flag_at(t, "shared_iterator");
    if (auto alias = optional_string(t, "alias")) {
        const Type *of = resolve(*alias, type->where);
        // An alias of an alias fails as well, because its kind is Alias and not Scalar.
        if (of->kind != TypeKind::Scalar) {
            fail(type->where, "an alias must name a scalar such as u32");
        }
        type->kind = TypeKind::Alias;
        type->alias_of = of;
        // Size, alignment and sign are copied from the scalar, so a reader of these members need
        // not follow alias_of. The layout gets the same size and alignment but no fields.
        type->size = of->size;
        type->align = of->align;
        type->is_signed = of->is_signed;
        type->layout.size = of->size;
        type->layout.align = of->align;
    } else {
        int pads = 0;
        type->layout.where = type->where;
        parse_fields(t, type->layout, 0, pads);
        // A type has no header fields, so its field list may be empty; back() would then be
        // undefined, and the end is taken as 0.
        uint32_t end = type->layout.fields.empty()
                           ? 0
                           : type->layout.fields.back().offset +
                                 type->layout.fields.back().bytes();
        check_size(t, type->layout, end);
        parse_lists(t, type->layout, Holder::Type);
        // The lists alone decide the kind, so this has to wait for parse_lists.
        type->kind = type->layout.lists.empty() ? TypeKind::Record : TypeKind::Variable;
        type->size = type->layout.size;
        type->align = type->layout.align;
        // Raises the alignment to that of the strictest list element: fixed fields aligned to 2
        // with a list of elements aligned to 4 give 4. The size stays that of the fixed part, and
        // layout.align is kept equal to type->align.
        if (type->kind == TypeKind::Variable) {
            for (const List &l : type->layout.lists) {
                type->align = std::max(type->align, l.element->align);
            }
            type->layout.align = type->align;
        }
    }
    if (type->shared_iterator && !type->shared) {
        fail(type->where, "shared_iterator needs shared");
    }
    // A variable-size record has an iterator whether asked or not; a
    // shared iterator type is only of a type that has one.
    if (type->iterator && type->kind == TypeKind::Variable) {
        fail(where_of(file_, *t.get("iterator")),
             "iterator means nothing on a variable-size record, which always has one");
    }
    if (type->shared_iterator && !type->iterator && type->kind != TypeKind::Variable) {
        fail(where_of(file_, *t.get("shared_iterator")),
             "shared_iterator means nothing on a type without an iterator");
    }
    // The raw pointer is taken before the move, which empties type. It stays valid when ext_.types
    // grows, because the vector moves the owning pointers and not the Type objects.
    local_types_[type->name] = type.get();
    ext_.types.push_back(std::move(type));
}

} // namespace wyrgen::parse_detail
