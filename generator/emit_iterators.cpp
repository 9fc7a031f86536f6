// wyr-gen: a wire type's functions: _next and _end of fixed-size types,
// and the element _sizeof, list accessors, _next and _end of
// variable-size records.
#include "emitter.h"

namespace wyrgen::emit_detail {

// Appends the C functions of one wire type to functions_. For a variable-size type the emitted
// functions build on one another: _end steps with _next, and _next advances by _sizeof, so they
// must agree on the stem. A fixed-size type needs only its size as a constant, and gets nothing
// when it has no iterator.
void Emitter::type_functions(const Type &t) {
    if (t.kind == TypeKind::Variable) {
        Record rec{t.stem(), t.c_name, &t.layout, nullptr, false, "the " + t.name + " record"};
        // The empty parameter list means every list of the type must carry its own count;
        // record_sizeof would otherwise emit a name that no parameter declares.
        record_sizeof(rec, {});
        list_accessors(rec);
        variable_next(t);
        variable_end(t);
    } else if (t.iterator) {
        fixed_next(t);
        fixed_end(t);
    }
}

void Emitter::fixed_next(const Type &t) {
    functions_.push_back({"void " + t.stem() + "_next(" + t.iterator_name() + " *i)",
                          "    wyr::fixed_next(i, " + str(t.size) + ");\n",
                          "Steps i to the next " + t.name + " of its list."});
}

void Emitter::fixed_end(const Type &t) {
    // _next takes a pointer to change the caller's iterator; _end takes a copy and leaves it
    // alone.
    functions_.push_back(
        {"wyr_untyped_iterator_t " + t.stem() + "_end(" + t.iterator_name() + " i)",
         "    return wyr::fixed_end(i, " + str(t.size) + ");\n",
         "Returns the position just past the last " + t.name + " of i's list."});
}

void Emitter::variable_next(const Type &t) {
    functions_.push_back({"void " + t.stem() + "_next(" + t.iterator_name() + " *i)",
                          "    wyr::variable_next<" + t.stem() + "_sizeof>(i);\n",
                          "Steps i past the current " + t.name +
                              ", by its size; the index becomes that size."});
}

void Emitter::variable_end(const Type &t) {
    functions_.push_back(
        {"wyr_untyped_iterator_t " + t.stem() + "_end(" + t.iterator_name() + " i)",
         "    return wyr::variable_end<" + t.stem() + "_next>(i);\n",
         "Returns the position just past the last " + t.name +
             " of i's list, found by stepping over each."});
}

} // namespace wyrgen::emit_detail
