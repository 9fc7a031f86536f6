// wyr-gen: event records: the lists of an event and its _sizeof, with the
// count of a list that fills the record its length word counts.
#include "emitter.h"

namespace wyrgen::emit_detail {

// The element count of an event's list that fills the record after its
// fixed part, the record being 4 x the counting field bytes long.  The
// length in bytes is taken in 32 bits, so it never exceeds the record;
// a record shorter than its fixed part holds no element.
std::string Emitter::record_count(const Record &rec, const List &l) {
    std::string bytes = "(R->" + rec.counted_by->name + " * 4u)";
    std::string fixed = str(rec.layout->size) + "u";
    return "(" + bytes + " < " + fixed + " ? 0u : (" + bytes + " - " + fixed + ") / " +
           str(l.element->size) + "u)";
}

void Emitter::event_functions(const Event &ev) {
    Record rec{P_ + "_" + ev.c_name, event_type(ev), &ev.layout, ev.counted_by, false,
               "the " + ev.name + " event"};
    list_accessors(rec);
    std::vector<std::string> count_params;
    for (const List &l : ev.layout.lists) {
        if (!l.count) {
            count_params.push_back(l.name + "_len");
        }
    }
    record_sizeof(rec, count_params);
}

} // namespace wyrgen::emit_detail
