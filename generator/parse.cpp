// wyr-gen: reads a TOML description into the typed model, resolves types
// and counts, lays out every record and rejects what does not add up.
//
// The readers are members of one Parser (parser.h); each lives in the file
// named after what it reads:
//   - parse.cpp:             the description's order, TOML values, names,
//                            type references, docs and opcodes;
//   - parse_fields.cpp:      fields and pads at their offsets, stated sizes;
//   - parse_lists.cpp:       lists and their counts (a pad part, and the
//                            counts a long fixed part bounds);
//   - parse_types.cpp:       wire types;
//   - parse_requests.cpp:    requests, their replies and descriptors;
//   - parse_value_lists.cpp: a request's value list;
//   - parse_events.cpp:      event records;
//   - parse_names.cpp:       C keywords, and the names the generated code
//                            declares, each declared once.
#include "parser.h"

#include <algorithm>
#include <string_view>

namespace wyrgen::parse_detail {

namespace {

struct Builtin {
    const char *name;
    const char *c_name;
    uint32_t size;
    uint32_t align;
    bool is_signed;
    bool record; // a shared record type (rectangle, image-format description)
};

// Scalars and the types that wyr/wyr.h declares for every library.
const Builtin builtins[] = {
    {"u8", "uint8_t", 1, 1, false, false},
    {"i8", "int8_t", 1, 1, true, false},
    {"u16", "uint16_t", 2, 2, false, false},
    {"i16", "int16_t", 2, 2, true, false},
    {"u32", "uint32_t", 4, 4, false, false},
    {"i32", "int32_t", 4, 4, true, false},
    {"u64", "uint64_t", 8, 8, false, false},
    {"char", "char", 1, 1, false, false},
    {"window", "wyr_window_t", 4, 4, false, false},
    {"pixmap", "wyr_pixmap_t", 4, 4, false, false},
    {"drawable", "wyr_drawable_t", 4, 4, false, false},
    {"graphics_context", "wyr_graphics_context_t", 4, 4, false, false},
    {"cursor", "wyr_cursor_t", 4, 4, false, false},
    {"atom", "wyr_atom_t", 4, 4, false, false},
    {"visual_id", "wyr_visual_id_t", 4, 4, false, false},
    {"colormap", "wyr_colormap_t", 4, 4, false, false},
    {"timestamp", "wyr_timestamp_t", 4, 4, false, false},
    {"xfixes_region", "wyr_xfixes_region_t", 4, 4, false, false},
    {"sync_fence", "wyr_sync_fence_t", 4, 4, false, false},
    {"xv_port", "wyr_xv_port_t", 4, 4, false, false},
    {"xv_image_format_id", "wyr_xv_image_format_id_t", 4, 4, false, false},
    {"shm_seg", "wyr_shm_seg_t", 4, 4, false, false},
    {"shape_kind", "wyr_shape_kind_t", 1, 1, false, false},
    {"render_picture", "wyr_render_picture_t", 4, 4, false, false},
    {"randr_crtc", "wyr_randr_crtc_t", 4, 4, false, false},
    {"rectangle", "wyr_rectangle_t", 8, 2, false, true},
    {"xv_image_format_info", "wyr_xv_image_format_info_t", 128, 4, false, true},
};

// The keys each kind of table may hold, one a line: a key the format
// gains is one more line here (and the code that reads it).
struct AllowedKeys {
    Table table;
    const char *what; // the kind in messages
    std::vector<std::string_view> keys;
};

// clang-format off
const AllowedKeys allowed_keys[] = {
    {Table::Root, "a description", {
        "extension",
        "type",
        "request",
        "event",
    }},
    {Table::Extension, "[extension]", {
        "wire_name",
        "prefix",
        "deliverable",
        "uses",
        "doc",
    }},
    {Table::Alias, "an alias type", {
        "name",
        "alias",
        "iterator",
        "shared",
        "shared_iterator",
        "doc",
    }},
    {Table::Record, "a record type", {
        "name",
        "size",
        "fields",
        "lists",
        "iterator",
        "shared",
        "shared_iterator",
        "doc",
    }},
    {Table::Request, "a request", {
        "name",
        "c_name",
        "opcode",
        "size",
        "fields",
        "lists",
        "value_list",
        "reply",
        "descriptor",
        "since",
        "doc",
    }},
    {Table::Reply, "a reply", {
        "size",
        "byte1",
        "fields",
        "lists",
        "carries_fds",
        "doc",
    }},
    {Table::ValueList, "a value list", {
        "mask",
        "members",
    }},
    {Table::Descriptor, "a descriptor", {
        "name",
        "after",
    }},
    {Table::Event, "an event", {
        "name",
        "c_name",
        "size",
        "counted_by",
        "fields",
        "lists",
        "doc",
    }},
    {Table::Field, "a field", {
        "name",
        "type",
        "at",
        "count",
    }},
    {Table::Pad, "a pad", {
        "pad",
        "at",
    }},
    {Table::List, "a list", {
        "name",
        "type",
        "count",
        "pad_to",
        "doc",
    }},
    {Table::RequestList, "a request list", {
        "name",
        "type",
        "count",
        "doc",
    }},
    {Table::PadPart, "a pad part", {
        "name",
        "pad_to",
        "doc",
    }},
    {Table::ValueMember, "a value-list member", {
        "bit",
        "name",
        "type",
    }},
};
// clang-format on

const AllowedKeys &keys_of(Table kind) {
    for (const AllowedKeys &a : allowed_keys) {
        if (a.table == kind) {
            return a;
        }
    }
    throw std::logic_error("no allowed keys for a table kind");
}

bool known_anywhere(std::string_view key) {
    for (const AllowedKeys &a : allowed_keys) {
        if (std::find(a.keys.begin(), a.keys.end(), key) != a.keys.end()) {
            return true;
        }
    }
    return false;
}

// Names that the core or the build already gives a library target, a
// package component or a header: wyr-core and wyr::core, wyr_standin.h,
// the generator wyr-gen.
const char *const reserved_deliverables[] = {"core", "standin", "gen"};

} // namespace

Where where_of(const std::string &file, const toml::node &node) {
    const auto &begin = node.source().begin;
    return Where{file, static_cast<int>(begin.line), static_cast<int>(begin.column)};
}

Parser::Parser(std::string file, Extension &ext) : file_(std::move(file)), ext_(ext) {
    for (const auto &b : builtins) {
        auto t = std::make_unique<Type>();
        t->name = b.name;
        t->c_name = b.c_name;
        t->size = b.size;
        t->align = b.align;
        t->is_signed = b.is_signed;
        bool shared = t->c_name.rfind("wyr_", 0) == 0;
        t->kind = b.record ? TypeKind::Record : (shared ? TypeKind::Alias : TypeKind::Scalar);
        t->shared = shared;
        t->layout.size = b.size;
        t->layout.align = b.align;
        builtin_types_[b.name] = t.get();
        builtin_storage_.push_back(std::move(t));
    }
}

void Parser::parse(const toml::table &root) {
    only_keys(root, Table::Root);
    const toml::table *extension = table_at(root, "extension", where_of(file_, root));
    only_keys(*extension, Table::Extension);
    ext_.wire_name = string_at(*extension, "wire_name");
    ext_.prefix = string_at(*extension, "prefix");
    ext_.deliverable = string_at(*extension, "deliverable");
    extension_where_ = where_of(file_, *extension);
    ext_.doc = doc_of(*extension);
    check_identifier(ext_.prefix, where_of(file_, *extension->get("prefix")), "prefix");
    check_wire_name(where_of(file_, *extension->get("wire_name")));
    check_deliverable(where_of(file_, *extension->get("deliverable")));
    if (const toml::node *uses = extension->get("uses")) {
        const toml::array *names = uses->as_array();
        if (names == nullptr) {
            fail(where_of(file_, *uses), "uses must be an array of library prefixes");
        }
        for (const toml::node &name : *names) {
            const std::string *prefix = name.as_string() ? &name.as_string()->get() : nullptr;
            if (prefix == nullptr) {
                fail(where_of(file_, name), "uses must be an array of library prefixes");
            }
            check_identifier(*prefix, where_of(file_, name), "used library prefix");
            if (*prefix == ext_.prefix) {
                fail(where_of(file_, name), "a library does not use itself");
            }
            ext_.uses.push_back(*prefix);
        }
    }

    if (const toml::array *types = array_at(root, "type")) {
        for (const auto &node : *types) {
            parse_type(table_of(node));
        }
    }
    if (const toml::array *requests = array_at(root, "request")) {
        for (const auto &node : *requests) {
            parse_request(table_of(node));
        }
    }
    check_opcodes();
    if (const toml::array *events = array_at(root, "event")) {
        for (const auto &node : *events) {
            parse_event(table_of(node));
        }
    }
    check_generated_names();
    require_docs();
}

// The name the server knows the extension by, as QueryExtension sends it
// and as the source spells it in a C string: printable ASCII without a
// quote or a backslash (X names such as "Generic Event Extension" hold
// spaces), at most 255 bytes.
void Parser::check_wire_name(const Where &where) {
    const std::string &name = ext_.wire_name;
    bool ok = !name.empty() && name.size() <= 255;
    for (char ch : name) {
        ok = ok && ch >= ' ' && ch < 0x7f && ch != '"' && ch != '\\';
    }
    if (!ok) {
        fail(where, "wire_name '" + name +
                        "' must be 1 to 255 printable characters without a quote or backslash");
    }
}

// wyr-<name>-<N>: the library libwyr-<name>.so.<N>, its target wyr-<name>
// and its package component wyr::<name>; <name> is lower-case letters and
// digits, <N> a number without leading zeros.  The core's own wyr-1 and
// the names it or the build uses are taken.
void Parser::check_deliverable(const Where &where) {
    const std::string &d = ext_.deliverable;
    size_t dash = d.rfind('-');
    std::string name = d.size() > 4 && dash > 4 ? d.substr(4, dash - 4) : "";
    std::string number = dash != std::string::npos ? d.substr(dash + 1) : "";
    bool ok = d.rfind("wyr-", 0) == 0 && !name.empty() && !number.empty() &&
              number.size() <= 9 && (number == "0" || number[0] != '0');
    for (char ch : name) {
        ok = ok && (std::islower(static_cast<unsigned char>(ch)) ||
                    std::isdigit(static_cast<unsigned char>(ch)));
    }
    for (char ch : number) {
        ok = ok && std::isdigit(static_cast<unsigned char>(ch));
    }
    if (!ok) {
        fail(where, "deliverable '" + d +
                        "' must read wyr-<name>-<N>: <name> lower-case letters and digits, "
                        "<N> a number");
    }
    for (const char *taken : reserved_deliverables) {
        if (name == taken) {
            fail(where, "deliverable '" + d + "' takes the name '" + name +
                            "', which the core or the build already uses");
        }
    }
}

void Parser::fail(const Where &where, const std::string &message) {
    throw DescriptionError(where, message);
}

const toml::table &Parser::table_of(const toml::node &node) {
    const toml::table *t = node.as_table();
    if (t == nullptr) {
        fail(where_of(file_, node), "expected a table");
    }
    return *t;
}

const toml::table *Parser::table_at(const toml::table &t, const char *key, const Where &where) {
    const toml::node *node = t.get(key);
    if (node == nullptr) {
        fail(where, std::string("missing [") + key + "]");
    }
    return &table_of(*node);
}

const toml::array *Parser::array_at(const toml::table &t, const char *key) {
    const toml::node *node = t.get(key);
    if (node == nullptr) {
        return nullptr;
    }
    const toml::array *a = node->as_array();
    if (a == nullptr) {
        fail(where_of(file_, *node), std::string(key) + " must be an array");
    }
    return a;
}

std::string Parser::string_at(const toml::table &t, const char *key) {
    const toml::node *node = t.get(key);
    if (node == nullptr) {
        fail(where_of(file_, t), std::string("missing ") + key);
    }
    auto value = node->value<std::string>();
    if (!value) {
        fail(where_of(file_, *node), std::string(key) + " must be a string");
    }
    return *value;
}

std::optional<std::string> Parser::optional_string(const toml::table &t, const char *key) {
    if (t.get(key) == nullptr) {
        return std::nullopt;
    }
    return string_at(t, key);
}

std::optional<uint32_t> Parser::optional_number(const toml::table &t, const char *key) {
    const toml::node *node = t.get(key);
    if (node == nullptr) {
        return std::nullopt;
    }
    auto value = node->value<int64_t>();
    if (!value || *value < 0 || *value > 0xFFFFFFFFll) {
        fail(where_of(file_, *node), std::string(key) + " must be a non-negative integer");
    }
    return static_cast<uint32_t>(*value);
}

uint32_t Parser::number_at(const toml::table &t, const char *key) {
    auto value = optional_number(t, key);
    if (!value) {
        fail(where_of(file_, t), std::string("missing ") + key);
    }
    return *value;
}

bool Parser::flag_at(const toml::table &t, const char *key) {
    const toml::node *node = t.get(key);
    if (node == nullptr) {
        return false;
    }
    auto value = node->value<bool>();
    if (!value) {
        fail(where_of(file_, *node), std::string(key) + " must be true or false");
    }
    if (!*value) {
        fail(where_of(file_, *node), std::string(key) + " = false is what its absence says; "
                                                        "leave it out");
    }
    return true;
}

// Rejects keys that the format does not know, so that a misspelt
// attribute is not silently ignored, and keys that mean nothing in this
// kind of table.  At the top level the keys are the tables.
void Parser::only_keys(const toml::table &t, Table kind) {
    const AllowedKeys &allowed = keys_of(kind);
    for (const auto &[key, node] : t) {
        std::string_view name = key.str();
        if (std::find(allowed.keys.begin(), allowed.keys.end(), name) != allowed.keys.end()) {
            continue;
        }
        std::string quoted(1, '\'');
        quoted.append(name).push_back('\'');
        if (kind == Table::Root) {
            fail(where_of(file_, node), "unknown table " + quoted);
        }
        if (known_anywhere(name)) {
            fail(where_of(file_, node), quoted + " means nothing in " + allowed.what);
        }
        fail(where_of(file_, node), "unknown key " + quoted);
    }
}

void Parser::check_identifier(const std::string &name, const Where &where, const char *what) {
    bool ok = !name.empty() && std::islower(static_cast<unsigned char>(name[0]));
    for (char ch : name) {
        ok = ok && (std::islower(static_cast<unsigned char>(ch)) ||
                    std::isdigit(static_cast<unsigned char>(ch)) || ch == '_');
    }
    if (!ok) {
        fail(where, std::string(what) + " '" + name + "' must be lower case with underscores");
    }
    check_not_reserved(name, where, what);
}

const Type *Parser::resolve(const std::string &name, const Where &where) {
    auto local = local_types_.find(name);
    if (local != local_types_.end()) {
        return local->second;
    }
    auto builtin = builtin_types_.find(name);
    if (builtin != builtin_types_.end()) {
        return builtin->second;
    }
    fail(where, "unknown type '" + name + "'");
}

std::string Parser::snake_case(const std::string &camel) {
    std::string out;
    for (size_t i = 0; i < camel.size(); ++i) {
        char ch = camel[i];
        bool upper = std::isupper(static_cast<unsigned char>(ch));
        if (upper && i > 0) {
            char before = camel[i - 1];
            bool after_lower = std::islower(static_cast<unsigned char>(before)) ||
                               std::isdigit(static_cast<unsigned char>(before));
            bool run_end = std::isupper(static_cast<unsigned char>(before)) &&
                           i + 1 < camel.size() &&
                           std::islower(static_cast<unsigned char>(camel[i + 1]));
            if (after_lower || run_end) {
                out += '_';
            }
        }
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return out;
}

// A `doc` key: text that the header prints inside a C comment, so it
// may not close one.  Absent or blank reads as empty.
std::string Parser::doc_of(const toml::table &t) {
    std::string doc = optional_string(t, "doc").value_or("");
    if (doc.find("*/") != std::string::npos) {
        fail(where_of(file_, *t.get("doc")), "doc must not contain '*/', which ends the C comment");
    }
    if (doc.find_first_not_of(" \t\n") == std::string::npos) {
        return "";
    }
    return doc;
}

// The extension, every wire type and every request say what they are in
// a doc key; replies and lists may.  Checked after everything else, so
// that a description's layout faults are reported first.
void Parser::require_docs() {
    if (ext_.doc.empty()) {
        fail(extension_where_, "[extension] needs a doc: what the extension is for");
    }
    for (const auto &type : ext_.types) {
        if (type->doc.empty()) {
            fail(type->where, "type '" + type->name + "' needs a doc: what it is");
        }
    }
    for (const Request &r : ext_.requests) {
        if (r.doc.empty()) {
            fail(r.where,
                 "request '" + r.name + "' needs a doc: what it asks of the server");
        }
    }
    for (const Event &ev : ext_.events) {
        if (ev.doc.empty()) {
            fail(ev.where, "event '" + ev.name + "' needs a doc: what it reports");
        }
    }
}

// Minor opcodes run from 0 upwards without a gap or a repeat.
void Parser::check_opcodes() {
    for (size_t i = 0; i < ext_.requests.size(); ++i) {
        if (ext_.requests[i].opcode != i) {
            fail(ext_.requests[i].where,
                 "request '" + ext_.requests[i].name + "' has minor opcode " +
                     std::to_string(ext_.requests[i].opcode) + " where " + std::to_string(i) +
                     " comes next");
        }
    }
}

} // namespace wyrgen::parse_detail

namespace wyrgen {

namespace {

template <class Read> Model parse_with(const std::string &file, Read read) {
    Model model;
    model.extension.file = file;
    toml::table root;
    try {
        root = read();
    } catch (const toml::parse_error &e) {
        const auto &begin = e.source().begin;
        throw DescriptionError(
            Where{file, static_cast<int>(begin.line), static_cast<int>(begin.column)},
            std::string(e.description()));
    }
    parse_detail::Parser parser(file, model.extension);
    parser.parse(root);
    model.builtins = parser.take_builtins();
    return model;
}

} // namespace

Model parse_description(const std::string &file) {
    return parse_with(file, [&] { return toml::parse_file(file); });
}

Model parse_description_text(const std::string &text, const std::string &file) {
    return parse_with(file, [&] { return toml::parse(text, file); });
}

std::string Type::stem() const {
    return c_name.substr(0, c_name.size() - 2);
}

std::string Type::iterator_name() const {
    return stem() + "_iterator_t";
}

} // namespace wyrgen
