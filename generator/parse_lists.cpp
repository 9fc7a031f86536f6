// wyr-gen: the lists of a record and their counts: a count over fields,
// a pad part, and the counts a long fixed part bounds by the length word.
#include "parser.h"

namespace wyrgen::parse_detail {

// A constant of a count: decimal digits whose value fits in 32 bits,
// read in 64 bits so that nothing wraps on the way.
uint32_t Parser::count_constant(const std::string &token, const std::string &text,
                                const Where &where) {
    uint64_t value = 0;
    for (char ch : token) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) {
            fail(where, "count '" + text + "' has '" + token + "', which is no number");
        }
        value = value * 10 + static_cast<uint64_t>(ch - '0');
        if (value > 0xFFFFFFFFu) {
            fail(where, "count '" + text + "' has the constant " + token +
                            ", which does not fit in 32 bits");
        }
    }
    if (value == 0) {
        fail(where, "count '" + text + "' uses the constant 0");
    }
    return static_cast<uint32_t>(value);
}

Count Parser::parse_count(const std::string &text, const Layout &layout, const Where &where) {
    Count count;
    count.where = where;
    count.text = text;
    std::vector<std::string> tokens;
    std::string current;
    for (char ch : text) {
        if (ch == '*' || ch == '/') {
            tokens.push_back(current);
            tokens.push_back(std::string(1, ch));
            current.clear();
        } else if (ch != ' ') {
            current += ch;
        }
    }
    tokens.push_back(current);
    if (tokens.size() != 1 && tokens.size() != 3) {
        fail(where, "count '" + text + "' must be a field, or two operands joined by * or /");
    }
    for (size_t i = 0; i < tokens.size(); i += 2) {
        Operand operand;
        const std::string &token = tokens[i];
        if (!token.empty() && std::isdigit(static_cast<unsigned char>(token[0]))) {
            operand.constant = count_constant(token, text, where);
        } else {
            operand.field = find_field(layout, token);
            if (operand.field == nullptr) {
                fail(where, "count '" + text + "' names no field of this record: '" + token + "'");
            }
            if (!operand.field->type->is_plain()) {
                fail(where, "count '" + text + "' names '" + token + "', which is no number");
            }
        }
        count.operands.push_back(operand);
    }
    if (tokens.size() == 3) {
        count.op = tokens[1][0];
        if (count.op == '/' && count.operands[1].field != nullptr) {
            fail(where, "count '" + text + "' divides by a field; only a constant divides");
        }
    }
    if (count.operands[0].field == nullptr) {
        fail(where, "count '" + text + "' must start with a field");
    }
    return count;
}

// The lists of a record, in wire order.  A list of a request may leave
// its count to a parameter, and one of an event to the field that counts
// the event; a reply or a type may hold a pad part.
void Parser::parse_lists(const toml::table &t, Layout &layout, Holder holder) {
    const toml::array *lists = array_at(t, "lists");
    if (lists == nullptr) {
        return;
    }
    for (const auto &node : *lists) {
        const toml::table &entry = table_of(node);
        List list;
        list.where = where_of(file_, entry);
        bool pad = entry.get("type") == nullptr && entry.get("pad_to") != nullptr;
        if (pad) {
            only_keys(entry, Table::PadPart);
        } else {
            only_keys(entry, holder == Holder::Request ? Table::RequestList : Table::List);
        }
        list.name = string_at(entry, "name");
        check_identifier(list.name, list.where, "list name");
        list.doc = doc_of(entry);
        if (pad) {
            pad_part(entry, layout, holder, list);
        } else {
            list.element = resolve(string_at(entry, "type"), list.where);
            if (auto count = optional_string(entry, "count")) {
                list.count = parse_count(*count, layout, where_of(file_, *entry.get("count")));
            } else if (holder == Holder::Type || holder == Holder::Reply) {
                fail(list.where, "list '" + list.name + "' needs a count");
            }
            list.pad_to = optional_number(entry, "pad_to").value_or(0);
            if (entry.get("pad_to") != nullptr && list.pad_to != 2 && list.pad_to != 4) {
                fail(where_of(file_, *entry.get("pad_to")), "pad_to must be 2 or 4");
            }
        }
        for (const List &other : layout.lists) {
            if (other.name == list.name) {
                fail(list.where, "list '" + list.name + "' is named twice");
            }
            if (!other.count) {
                fail(list.where, "list '" + list.name + "' follows '" + other.name +
                                     "', whose count is a parameter: that list must be last");
            }
        }
        if (!layout.lists.empty()) {
            const Type *previous = layout.lists.back().element;
            if (previous->kind == TypeKind::Record && !previous->iterator) {
                fail(list.where, "list '" + list.name + "' follows a list of '" +
                                     previous->name + "', which has no _end to find it by");
            }
        }
        layout.lists.push_back(std::move(list));
    }
}

// A pad part: the bytes that bring the byte list before it up to a
// multiple of pad_to, exported as a part of its own.  The list before it
// starts at such a multiple and is counted by one field, so the pad is
// read from that field: ((n + 3) & ~3) - n for a multiple of 4.
void Parser::pad_part(const toml::table &entry, const Layout &layout, Holder holder,
                      List &list) {
    const toml::node &pad_to = *entry.get("pad_to");
    Where where = where_of(file_, pad_to);
    if (holder != Holder::Type && holder != Holder::Reply) {
        fail(where, "a pad part belongs to a reply or a type");
    }
    uint32_t to = optional_number(entry, "pad_to").value_or(0);
    if (to != 2 && to != 4) {
        fail(where, "pad_to must be 2 or 4");
    }
    if (layout.lists.empty()) {
        fail(list.where, "pad part '" + list.name + "' follows no list");
    }
    const List &previous = layout.lists.back();
    if (previous.element->size != 1 || !previous.element->is_plain() || !previous.count ||
        previous.count->operands.size() != 1) {
        fail(list.where, "pad part '" + list.name + "' follows '" + previous.name +
                             "', which is no byte list counted by one field");
    }
    if (layout.lists.size() != 1 || layout.size % to != 0) {
        fail(list.where, "pad part '" + list.name + "' follows '" + previous.name +
                             "', which starts at no multiple of " + std::to_string(to));
    }
    if (previous.pad_to != 0) {
        fail(list.where, "pad part '" + list.name + "' follows '" + previous.name +
                             "', which is padded by its own pad_to");
    }
    list.element = resolve("u8", where);
    list.count = *previous.count;
    list.count->where = where;
    list.count->pad_to = to;
}

// A long fixed part: the length word counts from byte 32, so every count
// that reads it, or a field past byte 32, is bounded by the reply's end.
void Parser::bound_by_length_word(Layout &layout) {
    uint32_t past = (layout.size - 32) / 4;
    for (List &l : layout.lists) {
        if (!l.count) {
            continue;
        }
        for (Operand &o : l.count->operands) {
            if (o.field == nullptr) {
                continue;
            }
            uint32_t end = o.field->offset + o.field->bytes();
            if (o.field->offset == 4 && o.field->name == "length") {
                o.length_less = past;
            } else if (end > 32) {
                o.length_needed = (end - 32 + 3) / 4;
            }
        }
    }
}

} // namespace wyrgen::parse_detail
