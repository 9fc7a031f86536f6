// wyr-gen: the lists of a record and their counts: a count over fields,
// a computed pad, a length beside a count field, and the counts a long
// fixed part bounds by the length word.
#include "parser.h"

namespace wyrgen::parse_detail {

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
            operand.constant = static_cast<uint32_t>(std::stoul(token));
            if (operand.constant == 0) {
                fail(where, "count '" + text + "' uses the constant 0");
            }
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

void Parser::parse_lists(const toml::table &t, Layout &layout, bool request) {
    const toml::array *lists = array_at(t, "lists");
    if (lists == nullptr) {
        return;
    }
    for (const auto &node : *lists) {
        const toml::table &entry = table_of(node);
        only_keys(entry, {"name", "type", "count", "pad_to", "beside", "pad_of", "doc"});
        List list;
        list.where = where_of(file_, entry);
        list.name = string_at(entry, "name");
        check_identifier(list.name, list.where, "list name");
        if (const toml::node *pad = entry.get("pad_of")) {
            computed_pad(entry, *pad, layout, request, list);
        } else {
            list.element = resolve(string_at(entry, "type"), list.where);
            if (auto count = optional_string(entry, "count")) {
                list.count = parse_count(*count, layout, where_of(file_, *entry.get("count")));
            } else if (!request) {
                fail(list.where, "list '" + list.name + "' needs a count");
            }
        }
        if (const toml::node *beside = entry.get("beside")) {
            list_length_beside(entry, *beside, layout, request, list);
        }
        list.doc = doc_of(entry);
        list.pad_to = optional_number(entry, "pad_to").value_or(0);
        if (list.pad_to != 0 && list.pad_to != 2 && list.pad_to != 4) {
            fail(list.where, "pad_to must be 2 or 4");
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

// pad_of: a part of bytes whose length is the pad after a byte count.
void Parser::computed_pad(const toml::table &entry, const toml::node &pad, const Layout &layout,
                          bool request, List &list) {
    Where where = where_of(file_, pad);
    if (request) {
        fail(where, "a computed pad is a part of a reply or a type, not of a request");
    }
    if (entry.get("type") != nullptr || entry.get("count") != nullptr) {
        fail(list.where, "computed pad '" + list.name + "' has no type or count");
    }
    list.element = resolve("u8", where);
    list.count = parse_count(string_at(entry, "pad_of"), layout, where);
    if (list.count->operands.size() != 1) {
        fail(where, "pad_of names one field");
    }
    list.count->pad_of = true;
}

// beside: a request list whose length is a parameter, next to a count field.
void Parser::list_length_beside(const toml::table &entry, const toml::node &beside,
                                const Layout &layout, bool request, List &list) {
    Where where = where_of(file_, beside);
    if (!request || list.count) {
        fail(where, "beside belongs to a request list without a count");
    }
    std::string name = string_at(entry, "beside");
    list.beside = find_field(layout, name);
    if (list.beside == nullptr || list.beside->offset < 4 || !list.beside->type->is_plain()) {
        fail(where, "beside names no count field of the request: '" + name + "'");
    }
}

// long_fixed_part: the length word counts from byte 32, so every count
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
