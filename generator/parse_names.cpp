// wyr-gen: the names a description gives the generated code.  A name of a
// field, list, type, member or request is a C identifier in the header or
// the source, so it may be no keyword of C or C++ and no name the
// generated code itself uses; and every name the generated code declares
// (records, functions, a request's parameters) is declared once.  A clash
// is reported at the part that makes the second name, never left for the
// C compiler to find inside the generated header.
#include "parser.h"

#include <functional>
#include <string_view>

namespace wyrgen::parse_detail {

namespace {

// The keywords of C (to C23) and C++ (to C++20) that are lower case.
const std::string_view keywords[] = {
    "alignas",
    "alignof",
    "and",
    "and_eq",
    "asm",
    "auto",
    "bitand",
    "bitor",
    "bool",
    "break",
    "case",
    "catch",
    "char",
    "char8_t",
    "char16_t",
    "char32_t",
    "class",
    "co_await",
    "co_return",
    "co_yield",
    "compl",
    "concept",
    "const",
    "const_cast",
    "consteval",
    "constexpr",
    "constinit",
    "continue",
    "decltype",
    "default",
    "delete",
    "do",
    "double",
    "dynamic_cast",
    "else",
    "enum",
    "explicit",
    "export",
    "extern",
    "false",
    "float",
    "for",
    "friend",
    "goto",
    "if",
    "inline",
    "int",
    "long",
    "mutable",
    "namespace",
    "new",
    "noexcept",
    "not",
    "not_eq",
    "nullptr",
    "operator",
    "or",
    "or_eq",
    "private",
    "protected",
    "public",
    "register",
    "reinterpret_cast",
    "requires",
    "restrict",
    "return",
    "short",
    "signed",
    "sizeof",
    "static",
    "static_assert",
    "static_cast",
    "struct",
    "switch",
    "template",
    "this",
    "thread_local",
    "throw",
    "true",
    "try",
    "typedef",
    "typeid",
    "typename",
    "typeof",
    "typeof_unqual",
    "union",
    "unsigned",
    "using",
    "virtual",
    "void",
    "volatile",
    "wchar_t",
    "while",
    "xor",
    "xor_eq",
};

// Names the generated code refers to beside the description's: the
// helpers' namespace, the library functions and the integer types it
// calls and declares with.  The generator's own names begin with wyr_.
const std::string_view used_by_generated_code[] = {
    "wyr",     "memset",   "free",    "offsetof", "size_t",  "int8_t",   "uint8_t",
    "int16_t", "uint16_t", "int32_t", "uint32_t", "int64_t", "uint64_t",
};

// What wyr/wyr.h declares besides the shared types, which the built-in
// types name.
const char *const core_names[] = {
    "wyr_connection_t",          "wyr_error_record_t", "wyr_extension_t",
    "wyr_get_reply_fds",         "wyr_iovec_t",        "wyr_no_reply_cookie_t",
    "wyr_request_description_t", "wyr_send_request",   "wyr_send_request_with_fds",
    "wyr_untyped_iterator_t",    "wyr_wait_for_reply",
};

// The names of one scope, each with the part that declares it.
class Names {
  public:
    using Fail = std::function<void(const Where &, const std::string &)>;
    explicit Names(Fail fail) : fail_(std::move(fail)) {}

    void claim(const std::string &name, const Where &where, const std::string &what) {
        for (const auto &[taken, by] : taken_) {
            if (taken == name) {
                fail_(where,
                      what + " makes the name '" + name + "', which " + by + " already makes");
            }
        }
        taken_.emplace_back(name, what);
    }

  private:
    Fail fail_;
    std::vector<std::pair<std::string, std::string>> taken_;
};

} // namespace

void Parser::check_not_reserved(const std::string &name, const Where &where, const char *what) {
    for (std::string_view keyword : keywords) {
        if (name == keyword) {
            fail(where, std::string(what) + " '" + name + "' is a keyword of C or C++");
        }
    }
    for (std::string_view used : used_by_generated_code) {
        if (name == used) {
            fail(where, std::string(what) + " '" + name + "' is a name the generated code uses");
        }
    }
    if (name.rfind("wyr_", 0) == 0) {
        fail(where, std::string(what) + " '" + name +
                        "' begins with wyr_, as the generated "
                        "code's own names do");
    }
}

// The parameters of a request's functions, in the order the send
// functions take them: the connection, the fields with the descriptor
// among them, each list's count where no field carries it and its
// pointer, and a value list; and the locals a send with a descriptor
// holds.  The value-list functions take the buffer, the mask and aux.
void Parser::check_request_parameters(const Request &r) {
    Names params([this](const Where &w, const std::string &m) { fail(w, m); });
    params.claim("c", r.where, "the connection parameter");
    if (r.descriptor) {
        params.claim("fds", r.descriptor->where, "the descriptor array of the send");
        params.claim("fd_count", r.descriptor->where, "the descriptor count of the send");
    }
    for (const Field &f : r.layout.fields) {
        if (f.offset >= 4 && !f.is_pad()) {
            params.claim(f.name, f.where, "field '" + f.name + "'");
        }
        if (r.descriptor && r.descriptor->after == &f) {
            params.claim(r.descriptor->name, r.descriptor->where,
                         "descriptor '" + r.descriptor->name + "'");
        }
    }
    for (const List &l : r.layout.lists) {
        if (!l.count) {
            params.claim(l.name + "_len", l.where, "the length of list '" + l.name + "'");
        }
        params.claim(l.name, l.where, "list '" + l.name + "'");
    }
    if (r.value_list) {
        params.claim("value_list", r.value_list->where, "the value list");
        Names value_list([this](const Where &w, const std::string &m) { fail(w, m); });
        value_list.claim("buffer", r.value_list->where, "the packed list parameter");
        value_list.claim("aux", r.value_list->where, "the unpacked list parameter");
        value_list.claim(r.value_list->mask->name, r.value_list->where,
                         "the mask '" + r.value_list->mask->name + "'");
    }
}

// Every record and function of the library, named as the emitters name
// them, and what wyr/wyr.h declares: each name once.
void Parser::check_generated_names() {
    Names names([this](const Where &w, const std::string &m) { fail(w, m); });
    for (const char *name : core_names) {
        names.claim(name, extension_where_, "wyr/wyr.h");
    }
    for (const auto &[name, type] : builtin_types_) {
        if (type->shared) {
            names.claim(type->c_name, extension_where_, "wyr/wyr.h");
        }
    }
    const std::string P = "wyr_" + ext_.prefix;
    names.claim(P + "_id", extension_where_, "the extension record");

    auto list_accessors = [&](const std::string &stem, const Layout &layout,
                              const std::string &of) {
        for (const List &l : layout.lists) {
            std::string what = "list '" + l.name + "' of " + of;
            if (l.element->kind != TypeKind::Variable) {
                names.claim(stem + "_" + l.name, l.where, what);
            }
            names.claim(stem + "_" + l.name + "_length", l.where, what);
            names.claim(stem + "_" + l.name + (l.element->is_plain() ? "_end" : "_iterator"),
                        l.where, what);
        }
    };

    for (const auto &type : ext_.types) {
        const Type &t = *type;
        std::string what = "type '" + t.name + "'";
        if (!t.shared) {
            names.claim(t.c_name, t.where, what);
        }
        bool iterator = t.iterator || t.kind == TypeKind::Variable;
        if (iterator && !t.shared_iterator) {
            names.claim(t.iterator_name(), t.where, what);
        }
        if (t.kind == TypeKind::Variable) {
            names.claim(t.stem() + "_sizeof", t.where, what);
            list_accessors(t.stem(), t.layout, what);
        }
        if (iterator) {
            names.claim(t.stem() + "_next", t.where, what);
            names.claim(t.stem() + "_end", t.where, what);
        }
    }

    for (const Request &r : ext_.requests) {
        std::string S = P + "_" + r.c_name;
        std::string what = "request '" + r.name + "'";
        names.claim(S + "_request_t", r.where, what);
        names.claim(S, r.where, what);
        if (r.value_list) {
            for (const char *suffix :
                 {"_value_list_t", "_value_list_serialize", "_value_list_unpack",
                  "_value_list_sizeof", "_value_list", "_checked", "_aux", "_aux_checked"}) {
                names.claim(S + suffix, r.where, what);
            }
        } else {
            names.claim(S + (r.reply ? "_unchecked" : "_checked"), r.where, what);
        }
        if (r.reply) {
            for (const char *suffix : {"_cookie_t", "_reply_t", "_reply"}) {
                names.claim(S + suffix, r.where, what);
            }
            if (r.reply->carries_fds) {
                names.claim(S + "_reply_fds", r.where, what);
            }
        }
        bool request_parts = !r.layout.lists.empty() || r.value_list;
        if (request_parts && !r.reply && !r.value_list) {
            list_accessors(S, r.layout, what);
        }
        if (r.reply) {
            list_accessors(S, r.reply->layout, "the reply of " + what);
        }
        if (request_parts || (r.reply && !r.reply->layout.lists.empty())) {
            names.claim(S + "_sizeof", r.where, what);
        }
    }

    for (const Event &ev : ext_.events) {
        std::string S = P + "_" + ev.c_name;
        std::string what = "event '" + ev.name + "'";
        names.claim(S + "_event_t", ev.where, what);
        list_accessors(S, ev.layout, what);
        names.claim(S + "_sizeof", ev.where, what);
    }
}

} // namespace wyrgen::parse_detail
