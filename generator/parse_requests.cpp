// wyr-gen: requests: the fixed part after the request header, the reply
// and its fixed part after the reply header, and a descriptor parameter.
#include "parser.h"

namespace wyrgen::parse_detail {

namespace {

// The request length field counts 4-byte units in 16 bits.
constexpr uint32_t max_request_fixed_part = 4 * 0xFFFF;

} // namespace

// Builds the request in the local r and appends it to ext_.requests as the last step. As fail does
// not return, a request that breaks a rule on the way is not appended. Fields come before lists,
// value list and descriptor, because those look up their fields in r.layout and keep pointers to
// them.
void Parser::parse_request(const toml::table &t) {
    only_keys(t, Table::Request);
    Request r;
    name_entry(t, r, ext_.requests, "request");
    if (std::optional<std::string> since = optional_string(t, "since")) {
        // The extension version that brought the request: major.minor.
        size_t dot = since->find('.');
        auto digits = [](const std::string &part) {
            return !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
        };
        // The test for a missing dot must come first, since npos + 1 wraps to 0. Splitting at the
        // first dot refuses a third part: "5.0" passes, "5." has an empty minor part, and "5.0.1"
        // leaves "0.1", whose dot is no digit.
        if (dot == std::string::npos || !digits(since->substr(0, dot)) ||
            !digits(since->substr(dot + 1))) {
            fail(where_of(file_, *t.get("since")), "since must read <major>.<minor>, as \"5.0\"");
        }
        r.since = *since;
    }
    r.opcode = number_at(t, "opcode");
    if (r.opcode > 255) {
        fail(where_of(file_, *t.get("opcode")), "a minor opcode is 8 bits");
    }
    r.layout.where = r.where;
    // The three header fields take 1 + 1 + 2 bytes, so the described fields start at offset 4.
    // Later checks use offset < 4 to tell a header field from one of the description.
    uint32_t offset = 0;
    header_field(r.layout, "major_opcode", "u8", offset);
    header_field(r.layout, "minor_opcode", "u8", offset);
    header_field(r.layout, "length", "u16", offset);
    int pads = 0;
    parse_fields(t, r.layout, 4, pads);
    // The header fields are already in the layout, so back() has an element even when the table
    // describes no field.
    const Field &last = r.layout.fields.back();
    check_size(t, r.layout, last.offset + last.bytes());
    // The limit is 4 * 65535 = 262140 bytes: a fixed part of exactly that size passes and one of
    // 262144 fails. The bytes of lists are not counted here.
    if (r.layout.size > max_request_fixed_part) {
        fail(where_of(file_, *t.get("size")),
             "a fixed part of " + std::to_string(r.layout.size) +
                 " bytes is more than the request's 16-bit length field can carry (" +
                 std::to_string(max_request_fixed_part) + " bytes)");
    }
    parse_lists(t, r.layout, Holder::Request);

    // Read after parse_lists, because parse_value_list refuses a layout that already holds lists.
    if (const toml::node *node = t.get("value_list")) {
        r.value_list = parse_value_list(table_of(*node), r.layout);
    }

    if (const toml::node *node = t.get("reply")) {
        const toml::table &rt = table_of(*node);
        only_keys(rt, Table::Reply);
        Reply reply;
        reply.layout.where = where_of(file_, rt);
        reply.doc = doc_of(rt);
        reply.carries_fds = flag_at(rt, "carries_fds");
        // The reply counts offsets and pads apart from the request, so its pad names start again
        // at pad0. When byte1 is absent, the filler takes pad0 and the pads that parse_fields
        // reads go on from the same counter.
        uint32_t roffset = 0;
        int rpads = 0;
        header_field(reply.layout, "response_type", "u8", roffset);
        if (const toml::node *b1 = rt.get("byte1")) {
            Field f = field_of(table_of(*b1), rpads);
            if (f.is_pad()) {
                fail(f.where, "byte1 as a pad is what its absence says; leave it out");
            }
            if (f.bytes() != 1) {
                fail(f.where, "byte 1 holds a one-byte field");
            }
            add_field(reply.layout, f, roffset);
        } else {
            Field f;
            f.where = reply.layout.where;
            f.pad = 1;
            f.name = "pad" + std::to_string(rpads++);
            add_field(reply.layout, f, roffset);
        }
        header_field(reply.layout, "sequence", "u16", roffset);
        header_field(reply.layout, "length", "u32", roffset);
        parse_fields(rt, reply.layout, 8, rpads);
        const Field &rl = reply.layout.fields.back();
        check_size(rt, reply.layout, rl.offset + rl.bytes());
        // Keeps the arithmetic of bound_by_length_word exact: it takes (size - 32) / 4 in unsigned
        // numbers, which a smaller size would wrap and an odd remainder would round down. A size
        // of 40 gives 2 words past byte 32.
        if (reply.layout.size < 32 || reply.layout.size % 4 != 0) {
            fail(where_of(file_, *rt.get("size")),
                 "a reply's fixed part is at least 32 bytes and a multiple of 4");
        }
        parse_lists(rt, reply.layout, Holder::Reply);
        // The length word counts from byte 32, so a fixed part past it with
        // lists after it bounds what it reads by the length word.
        reply.layout.long_fixed_part = reply.layout.size > 32 && !reply.layout.lists.empty();
        // Must follow parse_lists, as it writes its bounds into the count operands that
        // parse_lists made.
        if (reply.layout.long_fixed_part) {
            bound_by_length_word(reply.layout);
        }
        r.reply = std::move(reply);
    }
    if (const toml::node *node = t.get("descriptor")) {
        r.descriptor = parse_descriptor(table_of(*node), r.layout);
    }
    // Needs the fields, lists, value list and descriptor in place, since their names share the
    // parameters of the generated functions. A clash stops here, before the request is stored.
    check_request_parameters(r);
    // Moved rather than copied: count operands, the mask and the descriptor point at fields inside
    // r.layout, and a copy would keep pointing into the local r.
    ext_.requests.push_back(std::move(r));
}

// A file descriptor parameter that is no field: its name and the field
// it follows among the parameters.
Descriptor Parser::parse_descriptor(const toml::table &dt, const Layout &layout) {
    only_keys(dt, Table::Descriptor);
    Descriptor d;
    d.where = where_of(file_, dt);
    d.name = string_at(dt, "name");
    check_identifier(d.name, d.where, "descriptor name");
    // The lookup covers the header fields too, so a descriptor called "length" is refused.
    if (find_field(layout, d.name) != nullptr) {
        fail(d.where, "descriptor '" + d.name + "' has the name of a field");
    }
    std::string after = string_at(dt, "after");
    // Points into the caller's layout. check_request_parameters compares this address with that of
    // each field to place the descriptor, so it has to be the request's own field and not a copy.
    d.after = find_field(layout, after);
    if (d.after == nullptr || d.after->offset < 4) {
        fail(where_of(file_, *dt.get("after")),
             "descriptor follows no field of the request: '" + after + "'");
    }
    return d;
}

} // namespace wyrgen::parse_detail
