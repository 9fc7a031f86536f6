// wyr-gen: lists inside a record: their counts, where each starts, their
// accessors, and the record's _sizeof.
#include "emitter.h"

#include <algorithm>

namespace {

// A list of a shared record that this library gives no _next or _end: its
// iterator is only a start.  Where a library this one uses steps the type
// (XVideo's image-format descriptions in XvMC), the doc names its steps;
// otherwise (rectangles) it says how the list is read instead.
std::string unstepped(const wyrgen::Extension &ext, const wyrgen::Type &e, const std::string &list) {
    if (e.local) {
        return "";
    }
    const std::string stem = e.stem();
    for (const std::string &used : ext.uses) {
        if (stem.starts_with("wyr_" + used + "_")) {
            std::string steps = " ";
            steps += stem;
            steps += "_next and ";
            steps += stem;
            steps += "_end of wyr/";
            steps += used;
            steps += ".h step it.";
            return steps;
        }
    }
    return " This library has no _next or _end for " + e.iterator_name() + ": read the list "
           "through " + list + " and " + list + "_length.";
}

} // namespace

namespace wyrgen::emit_detail {

namespace {

// The largest value a count can take, or nothing when it has no bound below
// 2^32 that is easy to state (a signed field, a product that may read as a
// negative 32-bit count).  Fields read zero-extended, constants as written.
std::optional<uint64_t> largest_count(const Count &count) {
    auto largest = [](const Operand &o) -> std::optional<uint64_t> {
        if (o.field == nullptr) {
            return o.constant;
        }
        const Type &t = *o.field->type;
        if (!t.is_plain() || t.is_signed || t.size > 4 || o.field->array != 0) {
            return std::nullopt;
        }
        return (uint64_t{1} << (8 * t.size)) - 1;
    };
    if (count.pad_to != 0) {
        return count.pad_to - 1;
    }
    std::optional<uint64_t> first = largest(count.operands[0]);
    if (!first || count.operands.size() == 1 || count.op == '/') {
        return first;
    }
    std::optional<uint64_t> second = largest(count.operands[1]);
    if (!second || (*second != 0 && *first > (uint64_t{1} << 31) / *second)) {
        return std::nullopt;
    }
    return *first * *second;
}

// Whether the 32-bit size of a variable-size record can wrap: its fixed
// part, each list's block and pad and each pad the format places, summed at
// their largest, reach 2^32.  A bounded walk over records whose size cannot
// wrap need not test for a size below the fixed part.
bool size_may_wrap(const Type &record) {
    constexpr uint64_t limit = uint64_t{1} << 32;
    uint64_t most = record.layout.size;
    for (const List &l : record.layout.lists) {
        if (!l.count || l.element->kind == TypeKind::Variable) {
            return true;
        }
        std::optional<uint64_t> count = largest_count(*l.count);
        if (!count || (l.element->size != 0 && *count > limit / l.element->size)) {
            return true;
        }
        most += *count * l.element->size + (l.element->align - 1) +
                (l.pad_to != 0 ? l.pad_to - 1 : 0);
        if (most >= limit) {
            return true;
        }
    }
    return false;
}

// The walk's template arguments for a list of the variable-size record e.
std::string walk_arguments(const Type &e) {
    return e.stem() + "_sizeof, wyr::element_size::" +
           (size_may_wrap(e) ? "may_wrap" : "fits_in_32_bits");
}

} // namespace

// C expression of a list's count over the record R; a request list
// without a count field is counted from the request length.
std::string Emitter::count_expression(const Record &rec, const List &l) {
    if (!l.count && rec.counted_by) {
        return record_count(rec, l);
    }
    if (!l.count) {
        return "wyr::request_count(R->length, " + str(rec.layout->size) + ", " +
               str(l.element->size) + ")";
    }
    return count_over(*l.count, "R->");
}

std::string Emitter::count_over(const Count &count, const std::string &access) {
    auto operand = [&](const Operand &o) {
        if (o.field == nullptr) {
            return str(o.constant) + "u";
        }
        // A reply whose fixed part runs past byte 32: its length word
        // counts from there, so the count stays inside 32 + 4 x length.
        if (o.length_less != 0) {
            return "(__builtin_expect(" + access + "length > " + str(o.length_less) +
                   "u, 1) ? " + access + "length - " + str(o.length_less) + "u : 0u)";
        }
        if (o.length_needed != 0) {
            return "(__builtin_expect(" + access + "length >= " + str(o.length_needed) +
                   "u, 1) ? " + access + o.field->name + " : 0u)";
        }
        return access + o.field->name;
    };
    std::string text = operand(count.operands[0]);
    if (count.pad_to != 0) {
        // A pad part: what brings the byte count up to a multiple of pad_to.
        std::string mask = str(count.pad_to - 1) + "u";
        return "(((" + text + " + " + mask + ") & ~" + mask + ") - " + text + ")";
    }
    if (count.operands.size() == 1) {
        return text;
    }
    const Operand &second = count.operands[1];
    bool narrow = count.operands[0].field->type->size < 4 &&
                  (second.field == nullptr || second.field->type->size < 4);
    if (count.op == '*' && narrow) {
        // Two fields narrower than 32 bits: the 32-bit product taken as a
        // signed count, formed without signed overflow.
        return "static_cast<int32_t>(static_cast<uint32_t>(" + text + ") * " +
               operand(second) + ")";
    }
    return text + " " + count.op + " " + operand(second);
}

// The mask that aligns a part following a variable part.
uint32_t Emitter::follow_mask(const Type &element) {
    if (element.size >= 4 || element.kind == TypeKind::Variable) {
        return 3;
    }
    return element.size - 1;
}

// Statements that leave the list's first byte in `start`: past the part
// before it, aligned for its elements and past the pad_to of that part.
// After a list of variable-size records in a reply, the walk to its end
// stops at the reply's end.
std::string Emitter::start_of(const Record &rec, size_t index) const {
    const Layout &layout = *rec.layout;
    if (index == 0) {
        return "    const char *start = wyr::at(R, " + str(layout.size) + ");\n";
    }
    const List &previous = layout.lists[index - 1];
    std::string prev;
    if (previous.element->is_plain()) {
        prev = rec.prefix + "_" + previous.name + "_end(R)";
    } else if (rec.reply && previous.element->kind == TypeKind::Variable) {
        const Type &e = *previous.element;
        prev = "wyr::variable_end_within<" + walk_arguments(e) + ">(" + rec.prefix + "_" +
               previous.name + "_iterator(R), R, wyr::reply_bound(R->length), " + str(e.size) +
               ")";
    } else {
        prev = previous.element->stem() + "_end(" + rec.prefix + "_" + previous.name +
               "_iterator(R))";
    }
    uint32_t mask = follow_mask(*layout.lists[index].element);
    if (previous.pad_to != 0) {
        mask = std::max(mask, previous.pad_to - 1);
    }
    return "    wyr_untyped_iterator_t prev = " + prev + ";\n" +
           "    const char *start = wyr::follow(prev, " + str(mask) + ");\n";
}

void Emitter::list_accessors(const Record &rec) {
    const Layout &layout = *rec.layout;
    std::string R = "const " + rec.c_type + " *R";
    for (size_t i = 0; i < layout.lists.size(); ++i) {
        const List &l = layout.lists[i];
        const Type &e = *l.element;
        std::string name = rec.prefix + "_" + l.name;
        std::string count = count_expression(rec, l);
        std::string counted;
        if (!l.count) {
            counted = rec.counted_by
                          ? ", as many as the event's own " + rec.counted_by->name + " word holds"
                          : ", as many as the request length holds";
        }
        if (l.count && l.count->pad_to != 0) {
            // A pad part is untyped bytes.
            functions_.push_back({"void *" + name + "(" + R + ")",
                                  start_of(rec, i) +
                                      "    return const_cast<char *>(start);\n",
                                  "Returns a pointer to the pad bytes " + l.name + " in R."});
        } else if (exists::list_pointer(l)) {
            functions_.push_back({pointer_type(e) + name + "(" + R + ")",
                                  start_of(rec, i) + "    return reinterpret_cast<" +
                                      pointer_type(e) + ">(const_cast<char *>(start));\n",
                                  "Returns a pointer to the first element of " + l.name +
                                      " in R."});
        }
        functions_.push_back({"int " + name + "_length(" + R + ")",
                              "    return static_cast<int>(" + count + ");\n",
                              "Returns the number of elements of " + l.name + counted +
                                  "."});
        if (exists::list_end(l)) {
            functions_.push_back(
                {"wyr_untyped_iterator_t " + name + "_end(" + R + ")",
                 start_of(rec, i) + "    return wyr::list_end(R, start, static_cast<int64_t>(" +
                     count + "), " + str(e.size) + ");\n",
                 "Returns the position just past the last element of " + l.name + "."});
        } else {
            functions_.push_back({e.iterator_name() + " " + name + "_iterator(" + R + ")",
                                  start_of(rec, i) + "    return wyr::list_iterator<" +
                                      e.iterator_name() + ">(R, start, static_cast<int>(" +
                                      count + "));\n",
                                  "Returns an iterator at the first element of " + l.name +
                                      "." + unstepped(ext_, e, name)});
        }
    }
}

// Byte size of a record laid out in memory: the fixed part, each list's
// block with the pad of its element alignment, and the pads the format
// places after lists.  Counts that are parameters are taken as such.  In
// a reply, a list of variable-size records is walked no further than the
// reply's 32 + 4 x length word bytes.
void Emitter::record_sizeof(const Record &rec, const std::vector<std::string> &count_params) {
    const Layout &layout = *rec.layout;
    std::string params = "const void *buffer";
    for (const std::string &p : count_params) {
        params += ", uint32_t " + p;
    }
    std::ostringstream b;
    bool reads = layout.long_fixed_part;
    for (const List &l : layout.lists) {
        reads = reads || l.count.has_value() || l.element->kind == TypeKind::Variable;
    }
    if (reads) {
        b << "    const " << rec.c_type << " *R = static_cast<const " << rec.c_type
          << " *>(buffer);\n";
    } else {
        b << "    (void)buffer;\n";
    }
    if (layout.long_fixed_part) {
        // The length word counts from byte 32: the fixed part adds only
        // as much as the length word reaches.
        b << "    uint32_t total = __builtin_expect(R->length >= " << (layout.size - 32) / 4
          << "u, 1) ? " << layout.size << "u : 32u + 4u * R->length;\n";
    } else {
        b << "    uint32_t total = " << layout.size << ";\n";
    }
    for (const List &l : layout.lists) {
        const Type &e = *l.element;
        std::string count = l.count ? count_over(*l.count, "R->") : l.name + "_len";
        if (e.kind == TypeKind::Variable && rec.reply) {
            b << "    total += wyr::variable_block_within<" << walk_arguments(e) << ">(R, total, "
              << count << ", wyr::reply_bound(R->length), " << e.size << ", " << e.align
              << ");\n";
        } else if (e.kind == TypeKind::Variable) {
            b << "    total += wyr::variable_block<" << e.stem() << "_sizeof>(wyr::at(buffer, total), "
              << count << ", " << e.align << ");\n";
        } else {
            b << "    total += wyr::padded_block(" << count << ", " << e.size << ", " << e.align
              << ");\n";
        }
        if (l.pad_to != 0) {
            b << "    total = wyr::pad_to(total, " << l.pad_to << ");\n";
        }
    }
    b << "    return static_cast<int>(total);\n";
    std::string doc = "Returns the byte size of " + rec.what + " at buffer";
    for (const std::string &p : count_params) {
        doc += (p == count_params.front() ? ", counting " : " and ") + p;
    }
    if (!reads) {
        doc += "; buffer is not read";
    }
    functions_.push_back({"int " + rec.prefix + "_sizeof(" + params + ")", b.str(), doc + ".",
                          Place::Size});
}

} // namespace wyrgen::emit_detail
