// wyr-gen: the names a description gives the generated code.  A name of a
// field, list, type, member or request is a C identifier in the header or
// the source, so it may be no keyword of C or C++ and no name the
// generated code itself uses; and every name the generated code declares
// (records, functions, a request's parameters) is declared once.  A clash
// is reported at the part that makes the second name, never left for the
// C compiler to find inside the generated header.
#include "derived.h"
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

// Every record and function of the library, as derived.h says which exist
// and how they are named, and what wyr/wyr.h declares: each name once.
void Parser::check_generated_names() {
    Names declared([this](const Where &w, const std::string &m) { fail(w, m); });
    for (const char *name : core_names) {
        declared.claim(name, extension_where_, "wyr/wyr.h");
    }
    for (const auto &[name, type] : builtin_types_) {
        if (type->shared) {
            declared.claim(type->c_name, extension_where_, "wyr/wyr.h");
        }
    }
    declared.claim("wyr_" + ext_.prefix + "_id", extension_where_, "the extension record");

    auto list_accessors = [&](const std::string &stem, const Layout &layout,
                              const std::string &of) {
        for (const List &l : layout.lists) {
            std::string what = "list '" + l.name + "' of " + of;
            if (exists::list_pointer(l)) {
                declared.claim(stem + "_" + l.name, l.where, what);
            }
            declared.claim(stem + "_" + l.name + "_length", l.where, what);
            declared.claim(stem + "_" + l.name + (exists::list_end(l) ? "_end" : "_iterator"),
                        l.where, what);
        }
    };

    for (const auto &type : ext_.types) {
        const Type &t = *type;
        std::string what = "type '" + t.name + "'";
        if (!t.shared) {
            declared.claim(t.c_name, t.where, what);
        }
        if (exists::iterator(t) && !t.shared_iterator) {
            declared.claim(t.iterator_name(), t.where, what);
        }
        if (t.kind == TypeKind::Variable) {
            declared.claim(t.stem() + "_sizeof", t.where, what);
            list_accessors(t.stem(), t.layout, what);
        }
        if (exists::steps_here(t)) {
            declared.claim(t.stem() + "_next", t.where, what);
            declared.claim(t.stem() + "_end", t.where, what);
        }
    }

    for (const Request &r : ext_.requests) {
        std::string S = names::stem(ext_, r);
        std::string what = "request '" + r.name + "'";
        declared.claim(names::request_type(ext_, r), r.where, what);
        declared.claim(S, r.where, what);
        if (r.value_list) {
            declared.claim(names::value_list_type(ext_, r), r.where, what);
            for (const char *suffix :
                 {"_value_list_serialize", "_value_list_unpack",
                  "_value_list_sizeof", "_value_list", "_checked", "_aux", "_aux_checked"}) {
                declared.claim(S + suffix, r.where, what);
            }
        } else {
            declared.claim(S + (r.reply ? "_unchecked" : "_checked"), r.where, what);
        }
        if (r.reply) {
            declared.claim(names::reply_type(ext_, r), r.where, what);
            for (const char *suffix : {"_cookie_t", "_reply"}) {
                declared.claim(S + suffix, r.where, what);
            }
            if (r.reply->carries_fds) {
                declared.claim(S + "_reply_fds", r.where, what);
            }
        }
        if (exists::request_accessors(r)) {
            list_accessors(S, r.layout, what);
        }
        if (exists::reply_accessors(r)) {
            list_accessors(S, r.reply->layout, "the reply of " + what);
        }
        if (exists::request_sizeof(r) || exists::reply_sizeof(r)) {
            declared.claim(S + "_sizeof", r.where, what);
        }
    }

    for (const Event &ev : ext_.events) {
        std::string S = names::stem(ext_, ev);
        std::string what = "event '" + ev.name + "'";
        declared.claim(names::event_type(ext_, ev), ev.where, what);
        list_accessors(S, ev.layout, what);
        declared.claim(S + "_sizeof", ev.where, what);
    }
}

} // namespace wyrgen::parse_detail
