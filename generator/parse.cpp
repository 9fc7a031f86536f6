// wyr-gen: reads a TOML description into the typed model, resolves types
// and counts, lays out every record and rejects what does not add up.
#include "parse.h"

#include <toml++/toml.h>

#include <algorithm>
#include <map>
#include <set>

namespace wyrgen {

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

Where where_of(const std::string &file, const toml::node &node) {
    const auto &begin = node.source().begin;
    return Where{file, static_cast<int>(begin.line), static_cast<int>(begin.column)};
}

class Parser {
public:
    Parser(std::string file, Extension &ext) : file_(std::move(file)), ext_(ext) {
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

    void parse(const toml::table &root) {
        const toml::table *extension = table_at(root, "extension", where_of(file_, root));
        ext_.wire_name = string_at(*extension, "wire_name");
        ext_.prefix = string_at(*extension, "prefix");
        ext_.deliverable = string_at(*extension, "deliverable");
        extension_where_ = where_of(file_, *extension);
        ext_.doc = doc_of(*extension);
        check_identifier(ext_.prefix, where_of(file_, *extension->get("prefix")), "prefix");
        if (ext_.deliverable.rfind("wyr-", 0) != 0 || ext_.deliverable.size() <= 4 ||
            !std::isdigit(static_cast<unsigned char>(ext_.deliverable.back()))) {
            fail(where_of(file_, *extension->get("deliverable")),
                 "deliverable must read wyr-<name>-<N>");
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
        require_docs();
    }

    std::vector<std::unique_ptr<Type>> take_builtins() { return std::move(builtin_storage_); }

private:
    [[noreturn]] void fail(const Where &where, const std::string &message) {
        throw DescriptionError(where, message);
    }

    const toml::table &table_of(const toml::node &node) {
        const toml::table *t = node.as_table();
        if (t == nullptr) {
            fail(where_of(file_, node), "expected a table");
        }
        return *t;
    }

    const toml::table *table_at(const toml::table &t, const char *key, const Where &where) {
        const toml::node *node = t.get(key);
        if (node == nullptr) {
            fail(where, std::string("missing [") + key + "]");
        }
        return &table_of(*node);
    }

    const toml::array *array_at(const toml::table &t, const char *key) {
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

    std::string string_at(const toml::table &t, const char *key) {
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

    std::optional<std::string> optional_string(const toml::table &t, const char *key) {
        if (t.get(key) == nullptr) {
            return std::nullopt;
        }
        return string_at(t, key);
    }

    std::optional<uint32_t> optional_number(const toml::table &t, const char *key) {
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

    uint32_t number_at(const toml::table &t, const char *key) {
        auto value = optional_number(t, key);
        if (!value) {
            fail(where_of(file_, t), std::string("missing ") + key);
        }
        return *value;
    }

    bool flag_at(const toml::table &t, const char *key) {
        const toml::node *node = t.get(key);
        if (node == nullptr) {
            return false;
        }
        auto value = node->value<bool>();
        if (!value) {
            fail(where_of(file_, *node), std::string(key) + " must be true or false");
        }
        return *value;
    }

    // Rejects keys that the format does not know, so that a misspelt
    // attribute is not silently ignored.
    void only_keys(const toml::table &t, std::initializer_list<const char *> keys) {
        for (const auto &[key, node] : t) {
            std::string_view name = key.str();
            bool known = std::any_of(keys.begin(), keys.end(),
                                     [name](const char *k) { return name == k; });
            if (!known) {
                fail(where_of(file_, node), "unknown key '" + std::string(key.str()) + "'");
            }
        }
    }

    void check_identifier(const std::string &name, const Where &where, const char *what) {
        bool ok = !name.empty() && std::islower(static_cast<unsigned char>(name[0]));
        for (char ch : name) {
            ok = ok && (std::islower(static_cast<unsigned char>(ch)) ||
                        std::isdigit(static_cast<unsigned char>(ch)) || ch == '_');
        }
        if (!ok) {
            fail(where, std::string(what) + " '" + name + "' must be lower case with underscores");
        }
    }

    const Type *resolve(const std::string &name, const Where &where) {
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

    // One entry of a field list: a named field of a type, or a pad.
    Field field_of(const toml::table &entry, int &pad_number) {
        Field f;
        f.where = where_of(file_, entry);
        if (entry.get("pad") != nullptr) {
            only_keys(entry, {"pad", "at"});
            f.pad = number_at(entry, "pad");
            if (f.pad == 0) {
                fail(f.where, "a pad must be at least one byte");
            }
            f.name = "pad" + std::to_string(pad_number++);
            f.type = nullptr;
        } else {
            only_keys(entry, {"name", "type", "at", "count"});
            f.name = string_at(entry, "name");
            f.array = optional_number(entry, "count").value_or(0);
            check_identifier(f.name, f.where, "field name");
            f.type = resolve(string_at(entry, "type"), f.where);
            if (f.type->kind == TypeKind::Variable) {
                fail(f.where, "field '" + f.name + "' has a variable-size type");
            }
        }
        f.stated_offset = optional_number(entry, "at");
        return f;
    }

    // Lays out a list of field entries from `offset` on.
    void parse_fields(const toml::table &t, Layout &layout, uint32_t offset, int &pad_number) {
        const toml::array *fields = array_at(t, "fields");
        if (fields == nullptr) {
            return;
        }
        for (const auto &node : *fields) {
            add_field(layout, field_of(table_of(node), pad_number), offset);
        }
    }

    void add_field(Layout &layout, Field f, uint32_t &offset) {
        for (const Field &other : layout.fields) {
            if (!other.is_pad() && !f.is_pad() && other.name == f.name) {
                fail(f.where, "field '" + f.name + "' is named twice");
            }
        }
        if (f.stated_offset) {
            if (*f.stated_offset < offset) {
                fail(f.where, (f.is_pad() ? std::string("pad") : "field '" + f.name + "'") +
                                  " at " + std::to_string(*f.stated_offset) +
                                  " overlaps the bytes before it, which end at " +
                                  std::to_string(offset));
            }
            if (*f.stated_offset > offset) {
                fail(f.where, (f.is_pad() ? std::string("pad") : "field '" + f.name + "'") +
                                  " stated at " + std::to_string(*f.stated_offset) +
                                  " but the bytes before it end at " + std::to_string(offset) +
                                  ": a pad of " + std::to_string(*f.stated_offset - offset) +
                                  " is missing");
            }
        }
        uint32_t align = f.is_pad() ? 1 : f.type->align;
        if (offset % align != 0) {
            fail(f.where, "field '" + f.name + "' at " + std::to_string(offset) +
                              " is not aligned to its type's " + std::to_string(align) + " bytes");
        }
        f.offset = offset;
        offset += f.bytes();
        layout.align = std::max(layout.align, align);
        layout.fields.push_back(std::move(f));
    }

    const Field *find_field(const Layout &layout, const std::string &name) {
        for (const Field &f : layout.fields) {
            if (!f.is_pad() && f.name == name) {
                return &f;
            }
        }
        return nullptr;
    }

    Count parse_count(const std::string &text, const Layout &layout, const Where &where) {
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

    void parse_lists(const toml::table &t, Layout &layout, bool request) {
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
    void computed_pad(const toml::table &entry, const toml::node &pad, const Layout &layout,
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
    void list_length_beside(const toml::table &entry, const toml::node &beside,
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
    void bound_by_length_word(Layout &layout) {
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

    void check_size(const toml::table &t, Layout &layout, uint32_t computed) {
        layout.size = computed;
        layout.stated_size = number_at(t, "size");
        if (layout.stated_size != computed) {
            fail(where_of(file_, *t.get("size")),
                 "stated size " + std::to_string(layout.stated_size) +
                     " disagrees with the layout, which is " + std::to_string(computed) + " bytes");
        }
    }

    void parse_type(const toml::table &t) {
        only_keys(t, {"name", "alias", "size", "fields", "lists", "iterator", "shared",
                      "shared_iterator", "doc"});
        auto type = std::make_unique<Type>();
        type->where = where_of(file_, t);
        type->name = string_at(t, "name");
        check_identifier(type->name, type->where, "type name");
        if (local_types_.count(type->name) != 0) {
            fail(type->where, "type '" + type->name + "' is declared twice");
        }
        type->c_name = "wyr_" + ext_.prefix + "_" + type->name + "_t";
        type->local = true;
        type->doc = doc_of(t);
        type->iterator = flag_at(t, "iterator");
        type->shared = flag_at(t, "shared");
        type->shared_iterator = flag_at(t, "shared_iterator");
        if (auto alias = optional_string(t, "alias")) {
            const Type *of = resolve(*alias, type->where);
            if (of->kind != TypeKind::Scalar) {
                fail(type->where, "an alias must name a scalar such as u32");
            }
            if (t.get("fields") != nullptr || t.get("lists") != nullptr) {
                fail(type->where, "an alias has no fields or lists");
            }
            type->kind = TypeKind::Alias;
            type->alias_of = of;
            type->size = of->size;
            type->align = of->align;
            type->is_signed = of->is_signed;
            type->layout.size = of->size;
            type->layout.align = of->align;
            if (auto size = optional_number(t, "size"); size && *size != of->size) {
                fail(type->where, "stated size disagrees with the aliased type's");
            }
        } else {
            int pads = 0;
            type->layout.where = type->where;
            parse_fields(t, type->layout, 0, pads);
            uint32_t end = type->layout.fields.empty()
                               ? 0
                               : type->layout.fields.back().offset +
                                     type->layout.fields.back().bytes();
            check_size(t, type->layout, end);
            parse_lists(t, type->layout, false);
            type->kind = type->layout.lists.empty() ? TypeKind::Record : TypeKind::Variable;
            type->size = type->layout.size;
            type->align = type->layout.align;
            if (type->kind == TypeKind::Variable) {
                for (const List &l : type->layout.lists) {
                    type->align = std::max(type->align, l.element->align);
                }
                type->layout.align = type->align;
            }
        }
        if (type->shared_iterator && !type->shared) {
            fail(type->where, "shared_iterator needs shared");
        }
        local_types_[type->name] = type.get();
        ext_.types.push_back(std::move(type));
    }

    static std::string snake_case(const std::string &camel) {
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

    void header_field(Layout &layout, const char *name, const char *type, uint32_t &offset) {
        Field f;
        f.where = layout.where;
        f.name = name;
        f.type = resolve(type, layout.where);
        add_field(layout, f, offset);
    }

    void parse_request(const toml::table &t) {
        only_keys(t, {"name", "c_name", "opcode", "size", "fields", "lists", "value_list",
                      "reply", "descriptor", "doc"});
        Request r;
        r.where = where_of(file_, t);
        r.name = string_at(t, "name");
        r.c_name = optional_string(t, "c_name").value_or(snake_case(r.name));
        r.doc = doc_of(t);
        check_identifier(r.c_name, r.where, "request name");
        for (const Request &other : ext_.requests) {
            if (other.c_name == r.c_name) {
                fail(r.where, "request '" + r.name + "' is described twice");
            }
        }
        r.opcode = number_at(t, "opcode");
        if (r.opcode > 255) {
            fail(where_of(file_, *t.get("opcode")), "a minor opcode is 8 bits");
        }
        r.layout.where = r.where;
        uint32_t offset = 0;
        header_field(r.layout, "major_opcode", "u8", offset);
        header_field(r.layout, "minor_opcode", "u8", offset);
        header_field(r.layout, "length", "u16", offset);
        int pads = 0;
        parse_fields(t, r.layout, 4, pads);
        const Field &last = r.layout.fields.back();
        check_size(t, r.layout, last.offset + last.bytes());
        parse_lists(t, r.layout, true);

        if (const toml::node *node = t.get("value_list")) {
            const toml::table &vt = table_of(*node);
            only_keys(vt, {"mask", "members"});
            if (!r.layout.lists.empty()) {
                fail(where_of(file_, vt), "a request has either lists or a value list");
            }
            ValueList vl;
            vl.where = where_of(file_, vt);
            std::string mask = string_at(vt, "mask");
            vl.mask = find_field(r.layout, mask);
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
                only_keys(mt, {"bit", "name", "type"});
                ValueMember member;
                member.where = where_of(file_, mt);
                member.bit = number_at(mt, "bit");
                member.name = string_at(mt, "name");
                check_identifier(member.name, member.where, "member name");
                member.type = resolve(string_at(mt, "type"), member.where);
                if (member.bit > 31) {
                    fail(member.where, "a mask bit is 0 to 31");
                }
                if (!vl.members.empty() && member.bit <= vl.members.back().bit) {
                    fail(member.where, "members must be in ascending bit order");
                }
                if (member.type->kind == TypeKind::Variable || member.type->size % 4 != 0) {
                    fail(member.where, "a value-list member is 4 or 8 bytes");
                }
                vl.members.push_back(std::move(member));
            }
            r.value_list = std::move(vl);
        }

        if (const toml::node *node = t.get("reply")) {
            const toml::table &rt = table_of(*node);
            only_keys(rt, {"size", "byte1", "fields", "lists", "carries_fds", "long_fixed_part",
                           "doc"});
            Reply reply;
            reply.layout.where = where_of(file_, rt);
            reply.doc = doc_of(rt);
            reply.carries_fds = flag_at(rt, "carries_fds");
            uint32_t roffset = 0;
            int rpads = 0;
            header_field(reply.layout, "response_type", "u8", roffset);
            if (const toml::node *b1 = rt.get("byte1")) {
                Field f = field_of(table_of(*b1), rpads);
                if (f.bytes() != 1) {
                    fail(f.where, "byte 1 holds a one-byte field or pad");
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
            if (reply.layout.size < 32 || reply.layout.size % 4 != 0) {
                fail(where_of(file_, *rt.get("size")),
                     "a reply's fixed part is at least 32 bytes and a multiple of 4");
            }
            parse_lists(rt, reply.layout, false);
            reply.layout.long_fixed_part = flag_at(rt, "long_fixed_part");
            if (reply.layout.long_fixed_part && reply.layout.size == 32) {
                fail(where_of(file_, *rt.get("long_fixed_part")),
                     "long_fixed_part needs a fixed part past 32 bytes");
            }
            if (!reply.layout.long_fixed_part && reply.layout.size > 32 &&
                !reply.layout.lists.empty()) {
                fail(where_of(file_, *rt.get("size")),
                     "a reply whose fixed part runs past byte 32 and carries lists needs "
                     "long_fixed_part = true: its length word counts from byte 32");
            }
            if (reply.layout.long_fixed_part) {
                bound_by_length_word(reply.layout);
            }
            r.reply = std::move(reply);
        }
        if (const toml::node *node = t.get("descriptor")) {
            r.descriptor = parse_descriptor(table_of(*node), r.layout);
        }
        ext_.requests.push_back(std::move(r));
    }

    // A file descriptor parameter that is no field: its name and the field
    // it follows among the parameters.
    Descriptor parse_descriptor(const toml::table &dt, const Layout &layout) {
        only_keys(dt, {"name", "after"});
        Descriptor d;
        d.where = where_of(file_, dt);
        d.name = string_at(dt, "name");
        check_identifier(d.name, d.where, "descriptor name");
        if (find_field(layout, d.name) != nullptr) {
            fail(d.where, "descriptor '" + d.name + "' has the name of a field");
        }
        std::string after = string_at(dt, "after");
        d.after = find_field(layout, after);
        if (d.after == nullptr || d.after->offset < 4) {
            fail(where_of(file_, *dt.get("after")),
                 "descriptor follows no field of the request: '" + after + "'");
        }
        return d;
    }

    // An event record: its fields from byte 0, its fixed size, and lists
    // counted from the field that counts the whole record.
    void parse_event(const toml::table &t) {
        only_keys(t, {"name", "c_name", "size", "counted_by", "fields", "lists", "doc"});
        Event ev;
        ev.where = where_of(file_, t);
        ev.name = string_at(t, "name");
        ev.c_name = optional_string(t, "c_name").value_or(snake_case(ev.name));
        ev.doc = doc_of(t);
        check_identifier(ev.c_name, ev.where, "event name");
        for (const Event &other : ext_.events) {
            if (other.c_name == ev.c_name) {
                fail(ev.where, "event '" + ev.name + "' is described twice");
            }
        }
        ev.layout.where = ev.where;
        int pads = 0;
        parse_fields(t, ev.layout, 0, pads);
        if (ev.layout.fields.empty()) {
            fail(ev.where, "event '" + ev.name + "' has no fields");
        }
        const Field &last = ev.layout.fields.back();
        check_size(t, ev.layout, last.offset + last.bytes());
        parse_lists(t, ev.layout, true);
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

    // A `doc` key: text that the header prints inside a C comment, so it
    // may not close one.  Absent or blank reads as empty.
    std::string doc_of(const toml::table &t) {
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
    void require_docs() {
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
    void check_opcodes() {
        for (size_t i = 0; i < ext_.requests.size(); ++i) {
            if (ext_.requests[i].opcode != i) {
                fail(ext_.requests[i].where,
                     "request '" + ext_.requests[i].name + "' has minor opcode " +
                         std::to_string(ext_.requests[i].opcode) + " where " + std::to_string(i) +
                         " comes next");
            }
        }
    }

    std::string file_;
    Where extension_where_;
    Extension &ext_;
    std::map<std::string, const Type *> local_types_;
    std::map<std::string, const Type *> builtin_types_;
    std::vector<std::unique_ptr<Type>> builtin_storage_;
};

} // namespace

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
    Parser parser(file, model.extension);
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
