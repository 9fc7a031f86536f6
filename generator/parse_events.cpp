// wyr-gen: event records, and the field that counts a whole record.
#include "parser.h"

namespace wyrgen::parse_detail {

// An event record: its fields from byte 0, its fixed size, and lists
// counted from the field that counts the whole record.
void Parser::parse_event(const toml::table &t) {
    only_keys(t, Table::Event);
    Event ev;
    name_entry(t, ev, ext_.events, "event");
    ev.layout.where = ev.where;
    int pads = 0;
    parse_fields(t, ev.layout, 0, pads);
    if (ev.layout.fields.empty()) {
        fail(ev.where, "event '" + ev.name + "' has no fields");
    }
    const Field &last = ev.layout.fields.back();
    check_size(t, ev.layout, last.offset + last.bytes());
    parse_lists(t, ev.layout, Holder::Event);
    if (auto counted_by = optional_string(t, "counted_by")) {
        ev.counted_by = find_field(ev.layout, *counted_by);
        if (ev.counted_by == nullptr || ev.counted_by->type->size != 4 ||
            !ev.counted_by->type->is_plain()) {
            fail(where_of(file_, *t.get("counted_by")),
                 "counted_by names no 32-bit field of the event: '" + *counted_by + "'");
        }
    }
    for (const List &l : ev.layout.lists) {
        if (!l.count && ev.counted_by == nullptr) {
            fail(l.where, "list '" + l.name + "' has no count and the event no counted_by");
        }
    }
    ext_.events.push_back(std::move(ev));
}

} // namespace wyrgen::parse_detail
