// wyr-gen: the Parser that every parse*.cpp file adds its reader to.
//
// Private to the reader: one Parser class whose members are defined in the
// file of what they read (see the top of parse.cpp).
#pragma once

#include "parse.h"

#include <toml++/toml.h>

#include <map>

namespace wyrgen::parse_detail {

Where where_of(const std::string &file, const toml::node &node);

// The kinds of table a description holds; each has one table of the keys
// it may hold (allowed_keys in parse.cpp).
enum class Table {
    Root,
    Extension,
    Alias,      // a [[type]] with `alias`
    Record,     // any other [[type]]
    Request,
    Reply,
    ValueList,
    Descriptor,
    Event,
    Field,
    Pad,
    List,       // a list of a reply, a type or an event
    RequestList,
    PadPart,    // a list entry of pad bytes alone: name and pad_to
    ValueMember,
};

// The records whose lists are read, for what each allows of a list.
enum class Holder { Type, Request, Reply, Event };

class Parser {
public:
    Parser(std::string file, Extension &ext);

    void parse(const toml::table &root);

    std::vector<std::unique_ptr<Type>> take_builtins() { return std::move(builtin_storage_); }

private:
    // parse.cpp: TOML values, names, types, docs and opcodes.
    [[noreturn]] void fail(const Where &where, const std::string &message);
    const toml::table &table_of(const toml::node &node);
    const toml::table *table_at(const toml::table &t, const char *key, const Where &where);
    const toml::array *array_at(const toml::table &t, const char *key);
    std::string string_at(const toml::table &t, const char *key);
    std::optional<std::string> optional_string(const toml::table &t, const char *key);
    std::optional<uint32_t> optional_number(const toml::table &t, const char *key);
    uint32_t number_at(const toml::table &t, const char *key);
    bool flag_at(const toml::table &t, const char *key);
    void only_keys(const toml::table &t, Table kind);
    void check_identifier(const std::string &name, const Where &where, const char *what);
    void check_wire_name(const Where &where);
    void check_deliverable(const Where &where);
    const Type *resolve(const std::string &name, const Where &where);
    static std::string snake_case(const std::string &camel);
    std::string doc_of(const toml::table &t);

    // Where a request or an event stands, its protocol name, its snake-case
    // C name and its doc, and that no earlier one of the kind has that C
    // name; `what` names the kind in messages ("request", "event").
    // A `c_name` is given only where the rule would miss.
    template <class Entry>
    void name_entry(const toml::table &t, Entry &e, const std::vector<Entry> &earlier,
                    const std::string &what) {
        e.where = where_of(file_, t);
        e.name = string_at(t, "name");
        e.c_name = snake_case(e.name);
        if (auto c_name = optional_string(t, "c_name")) {
            if (*c_name == e.c_name) {
                fail(where_of(file_, *t.get("c_name")),
                     "c_name '" + *c_name + "' is what the name gives; leave it out");
            }
            e.c_name = *c_name;
        }
        e.doc = doc_of(t);
        check_identifier(e.c_name, e.where, (what + " name").c_str());
        for (const Entry &other : earlier) {
            if (other.name == e.name) {
                fail(e.where, what + " '" + e.name + "' is described twice");
            }
            if (other.c_name == e.c_name) {
                fail(e.where, what + " '" + e.name + "' has the C name '" + e.c_name +
                                  "' of " + what + " '" + other.name + "'");
            }
        }
    }
    void require_docs();
    void check_opcodes();

    // parse_fields.cpp: fields and pads laid out at their offsets.
    Field field_of(const toml::table &entry, int &pad_number);
    void parse_fields(const toml::table &t, Layout &layout, uint32_t offset, int &pad_number);
    void add_field(Layout &layout, Field f, uint32_t &offset);
    const Field *find_field(const Layout &layout, const std::string &name);
    void header_field(Layout &layout, const char *name, const char *type, uint32_t &offset);
    void check_size(const toml::table &t, Layout &layout, uint32_t computed);

    // parse_lists.cpp: lists and their counts.
    Count parse_count(const std::string &text, const Layout &layout, const Where &where);
    uint32_t count_constant(const std::string &token, const std::string &text,
                            const Where &where);
    void parse_lists(const toml::table &t, Layout &layout, Holder holder);
    void pad_part(const toml::table &entry, const Layout &layout, Holder holder, List &list);
    void bound_by_length_word(Layout &layout);

    // parse_types.cpp: wire types.
    void parse_type(const toml::table &t);

    // parse_requests.cpp: requests, their replies and descriptors.
    void parse_request(const toml::table &t);
    Descriptor parse_descriptor(const toml::table &dt, const Layout &layout);

    // parse_value_lists.cpp: a request's value list.
    ValueList parse_value_list(const toml::table &vt, const Layout &layout);

    // parse_events.cpp: event records.
    void parse_event(const toml::table &t);

    // parse_names.cpp: C and C++ keywords and the names the generated code
    // uses, and the names it declares, each declared once.
    void check_not_reserved(const std::string &name, const Where &where, const char *what);
    void check_request_parameters(const Request &r);
    void check_generated_names();

    std::string file_;
    Where extension_where_;
    Extension &ext_;
    std::map<std::string, const Type *> local_types_;
    std::map<std::string, const Type *> builtin_types_;
    std::vector<std::unique_ptr<Type>> builtin_storage_;
};

} // namespace wyrgen::parse_detail
