// wyr-gen: a request's value list: the mask field that selects its
// members and the members in bit order.
#include "parser.h"

namespace wyrgen::parse_detail {

// The value list of a request whose fixed part is `layout`.
ValueList Parser::parse_value_list(const toml::table &vt, const Layout &layout) {
    // Reads the mask first, then the members in file order, checking each against those already
    // accepted. The caller must have read the request's fields and lists before, as both are
    // checked here.
    only_keys(vt, Table::ValueList);
    if (!layout.lists.empty()) {
        fail(where_of(file_, vt), "a request has either lists or a value list");
    }
    ValueList vl;
    vl.where = where_of(file_, vt);
    std::string mask = string_at(vt, "mask");
    vl.mask = find_field(layout, mask);
    // An offset below 4 is a request header field, which cannot serve as the mask. The pointer
    // kept refers to the field in the caller's layout, so that layout has to outlive the value
    // list.
    if (vl.mask == nullptr || vl.mask->offset < 4) {
        fail(where_of(file_, *vt.get("mask")), "value-list mask names no field of the request: '" + mask + "'");
    }
    if (vl.mask->type->size != 4) {
        fail(vl.where, "value-list mask '" + mask + "' must be 32 bits");
    }
    const toml::array *members = array_at(vt, "members");
    if (members == nullptr || members->empty()) {
        fail(vl.where, "a value list needs members");
    }
    for (const auto &m : *members) {
        const toml::table &mt = table_of(m);
        only_keys(mt, Table::ValueMember);
        ValueMember member;
        member.where = where_of(file_, mt);
        member.bit = number_at(mt, "bit");
        member.name = string_at(mt, "name");
        check_identifier(member.name, member.where, "member name");
        member.type = resolve(string_at(mt, "type"), member.where);
        if (member.bit > 31) {
            fail(member.where, "a mask bit is 0 to 31");
        }
        // Comparing with the last member is enough, since the earlier ones are already in order.
        // The comparison is strict, so a repeated bit fails too: 0, 3, 5 passes, while 0, 3, 3
        // stops at the third member.
        if (!vl.members.empty() && member.bit <= vl.members.back().bit) {
            fail(member.where, "members must be in ascending bit order");
        }
        if (member.type->kind == TypeKind::Variable || member.type->size % 4 != 0) {
            fail(member.where, "a value-list member is 4 or 8 bytes");
        }
        // Runs before the member is appended, so it is not compared with itself.
        for (const ValueMember &other : vl.members) {
            if (other.name == member.name) {
                fail(member.where, "member '" + member.name + "' is named twice");
            }
        }
        vl.members.push_back(std::move(member));
    }
    return vl;
}

} // namespace wyrgen::parse_detail
