// wyr-gen: writes the public header from the groups the emitters filled.
#include "header.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace wyrgen {

namespace {

const size_t width = 79;
const size_t one_line_width = 100; // a one-line doc stays on its line up to here

// Appends `text`, its words wrapped to the width: the first line starts
// with `first`, the others with `rest`.
void wrap(std::ostringstream &out, const std::string &text, const std::string &first,
          const std::string &rest) {
    std::istringstream words(text);
    std::string word;
    std::string line = first;
    bool empty = true;
    while (words >> word) {
        if (!empty && line.size() + 1 + word.size() > width) {
            out << line << "\n";
            line = rest;
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
    }
    out << line << "\n";
}

// A doc comment of one line, or of several where the line would be long.
void one_line_doc(std::ostringstream &out, const std::string &doc) {
    if (doc.empty()) {
        return;
    }
    if (4 + doc.size() + 3 <= one_line_width) {
        out << "/** " << doc << " */\n";
        return;
    }
    out << "/**\n";
    wrap(out, doc, " * ", " * ");
    out << " */\n";
}

bool any_reply(const Extension &ext) {
    return std::any_of(ext.requests.begin(), ext.requests.end(),
                       [](const Request &r) { return r.reply.has_value(); });
}

bool any_value_list(const Extension &ext) {
    return std::any_of(ext.requests.begin(), ext.requests.end(),
                       [](const Request &r) { return r.value_list.has_value(); });
}

bool any_list_or_iterator(const Extension &ext) {
    for (const auto &t : ext.types) {
        if (t->iterator || t->kind == TypeKind::Variable) {
            return true;
        }
    }
    for (const Request &r : ext.requests) {
        if (!r.layout.lists.empty() || (r.reply && !r.reply->layout.lists.empty())) {
            return true;
        }
    }
    return false;
}

bool any_variable_type(const Extension &ext) {
    return std::any_of(ext.types.begin(), ext.types.end(),
                       [](const auto &t) { return t->kind == TypeKind::Variable; });
}

// Some record has a _sizeof: a variable-size type, or a request or reply
// with lists or a value list.
bool any_sizeof(const Extension &ext) {
    for (const auto &t : ext.types) {
        if (t->kind == TypeKind::Variable) {
            return true;
        }
    }
    for (const Request &r : ext.requests) {
        if (!r.layout.lists.empty() || r.value_list ||
            (r.reply && !r.reply->layout.lists.empty())) {
            return true;
        }
    }
    return false;
}

// The rules that hold for every function of the header, said once.
std::vector<std::string> common_rules(const Extension &ext) {
    std::vector<std::string> rules;
    rules.push_back(
        "Cookies. A request function lays its request out, hands it to the core connection "
        "library and returns a cookie: the request's sequence number. A request with a reply "
        "has a cookie type of its own, which its _reply function takes; a request without one "
        "returns wyr_no_reply_cookie_t.");
    rules.push_back(
        "Checked and unchecked. A request with a reply is sent checked by its plain function "
        "and unchecked by its _unchecked one; a request without a reply is sent unchecked by "
        "its plain function and checked by its _checked one. What checking changes, and how an "
        "error reaches the client, is the core connection library's business.");
    rules.push_back("Memory sent. Lists and data parts are sent from the caller's memory and "
                    "never copied; the memory needs to stay valid only until the call returns. "
                    "No argument is checked.");
    if (any_reply(ext)) {
        rules.push_back(
            "Replies. A _reply function waits for the reply to a cookie and returns the reply "
            "record exactly as the core connection library hands it over; on failure an error "
            "record may be stored through its last argument. Both belong to the caller: no "
            "function of this library releases a reply or an error record.");
    }
    if (any_list_or_iterator(ext)) {
        rules.push_back(
            "Accessors. The functions named after a list (for a list called items: _items, "
            "_items_length, _items_end, _items_iterator) and the _sizeof functions read only "
            "the record they are given (a reply, a request laid out in memory, " +
            std::string(ext.events.empty() ? "" : "an event, ") +
            "or one element of a list) and return pointers into it, valid as long as that "
            "record is; they never allocate or copy. Those given a reply read nothing past its "
            "32 + 4 x length bytes: a walk over variable-size records inside a reply stops at "
            "the reply's end. The pointers and counts they return are those the record's own "
            "fields give: hold them against the record's size before reading through them.");
        rules.push_back(
            "Ends and iterators. A list's _end and a wire type's _end return the position just "
            "past the last element: a pointer to the byte after it, a remaining count of 0 and "
            "its byte index from the start of the record (after a step over a variable-size "
            "record the index is the size of the record just passed). A wire type's _next "
            "steps an iterator to the next element; call it only while the remaining count is "
            "above zero.");
        rules.push_back(
            "Walking a list yourself. A wire type's _next and _end are given only an iterator, "
            "not the record that holds the list: they trust its remaining count" +
            std::string(any_variable_type(ext) ? " and each element's own length fields" : "") +
            ", and no end bounds them. A client that steps a reply's list with them bounds the "
            "walk itself: it keeps the reply's end (the reply's address + 32 + 4 x its length "
            "word) and, before it reads an element or steps past it, checks that the element " +
            std::string(any_variable_type(ext)
                            ? "(for a variable-size record, its fixed part first and then its "
                              "_sizeof) "
                            : "") +
            "ends at or before that end.");
    }
    if (any_sizeof(ext)) {
        rules.push_back("Sizes. _sizeof returns the byte size of a record laid out in memory; a "
                    "request's is its fixed part and its lists, without the pad bytes that "
                    "round it up to a multiple of 4 on the wire.");
    }
    if (any_value_list(ext)) {
        rules.push_back(
            "Value lists. The plain and _checked functions of a value-list request send a list "
            "that _value_list_serialize packed; _aux and _aux_checked pack the unpacked record "
            "into a buffer of their own and release it before they return (when it cannot be "
            "allocated they send nothing and return the cookie 0). _value_list_serialize packs "
            "into *buffer, or, when *buffer is null, into a buffer that it allocates with "
            "malloc and stores there; either way the buffer is the caller's to free. A buffer "
            "the caller supplies must hold the packed length, which _value_list_sizeof gives: "
            "it reads nothing at its buffer argument and works from the mask alone. "
            "_value_list_serialize returns that length, or a negative value, leaving *buffer "
            "null, when it cannot allocate.");
    }
    return rules;
}

std::string upper(std::string text) {
    for (char &ch : text) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return text;
}

} // namespace

std::string type_tag(const Type &t) { return "type " + t.name; }

std::string request_tag(const Request &r) { return "request " + r.name; }

std::string event_tag(const Event &ev) { return "event " + ev.name; }

void Header::open(const std::string &tag, std::string title, std::vector<std::string> paragraphs) {
    for (const Group &g : groups_) {
        if (g.tag == tag) {
            throw std::logic_error("header group '" + tag + "' opened twice");
        }
    }
    groups_.push_back(Group{tag, std::move(title), std::move(paragraphs), {}, {}});
}

Header::Group &Header::group(const std::string &tag, const std::string &what) {
    for (Group &g : groups_) {
        if (g.tag == tag) {
            return g;
        }
    }
    throw std::logic_error(what + " belongs to no header group ('" + tag + "')");
}

void Header::record(const std::string &tag, std::string doc, std::string text) {
    group(tag, text).records.push_back(Entry{std::move(doc), std::move(text), Place::Accessor});
}

void Header::function(const std::string &tag, std::string doc, Place place,
                      std::string signature) {
    if (doc.empty()) {
        throw std::logic_error(signature + " has no one-line doc");
    }
    group(tag, signature).functions.push_back(Entry{std::move(doc), std::move(signature), place});
}

std::string Header::write(const Extension &ext) const {
    std::ostringstream h;
    std::string guard = "WYR_" + upper(ext.prefix) + "_H";
    h << "/**\n * @file\n";
    wrap(h, "The " + ext.wire_name + " extension, library " + ext.deliverable + ": " + ext.doc,
         " * ", " * ");
    h << " *\n * Generated by wyr-gen from src/" << ext.prefix << "/" << ext.prefix
      << ".toml; do not edit.\n *\n";
    wrap(h,
         "The wire types come first, then each request with its records and functions "
         "together. The rules that hold for every function are said here once:",
         " * ", " * ");
    for (const std::string &rule : common_rules(ext)) {
        h << " *\n";
        wrap(h, rule, " * - ", " *   ");
    }
    h << " */\n"
      << "#ifndef " << guard << "\n#define " << guard << "\n\n#include <wyr/wyr.h>\n";
    // The libraries this one is used with: their functions step its records.
    for (const std::string &used : ext.uses) {
        h << "#include <wyr/" << used << ".h>\n";
    }
    h << "\n"
      << "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n"
      << "/** The extension record; its wire name is \"" << ext.wire_name << "\". */\n"
      << "extern wyr_extension_t wyr_" << ext.prefix << "_id;\n\n";

    for (const Group &g : groups_) {
        h << "/**\n * @name " << g.title << "\n";
        for (const std::string &p : g.paragraphs) {
            h << " *\n";
            wrap(h, p, " * ", " * ");
        }
        h << " * @{\n */\n\n";
        for (const Entry &e : g.records) {
            one_line_doc(h, e.doc);
            h << e.text;
        }
        std::vector<const Entry *> functions;
        for (const Entry &e : g.functions) {
            functions.push_back(&e);
        }
        std::stable_sort(functions.begin(), functions.end(),
                         [](const Entry *a, const Entry *b) { return a->place < b->place; });
        for (const Entry *e : functions) {
            one_line_doc(h, e->doc);
            h << e->text << ";\n\n";
        }
        h << "/** @} */\n\n";
    }
    h << "#ifdef __cplusplus\n}\n#endif\n\n#endif /* " << guard << " */\n";
    return h.str();
}

void open_groups(Header &header, const Extension &ext) {
    for (const auto &t : ext.types) {
        std::vector<std::string> paragraphs{t->doc};
        if (t->shared_iterator) {
            paragraphs.push_back(t->c_name + " and its iterator type are declared in wyr/wyr.h.");
        } else if (t->shared) {
            paragraphs.push_back(t->c_name + " is declared in wyr/wyr.h.");
        }
        for (const List &l : t->layout.lists) {
            if (!l.doc.empty()) {
                paragraphs.push_back(l.name + ": " + l.doc);
            }
        }
        header.open(type_tag(*t), t->c_name, std::move(paragraphs));
    }
    for (const Request &r : ext.requests) {
        std::vector<std::string> paragraphs{r.doc};
        for (const List &l : r.layout.lists) {
            if (!l.doc.empty()) {
                paragraphs.push_back(l.name + ": " + l.doc);
            }
        }
        if (r.reply) {
            if (!r.reply->doc.empty()) {
                paragraphs.push_back("Reply: " + r.reply->doc);
            }
            for (const List &l : r.reply->layout.lists) {
                if (!l.doc.empty()) {
                    paragraphs.push_back(l.name + ": " + l.doc);
                }
            }
        }
        if (!r.since.empty()) {
            paragraphs.push_back("@since " + ext.wire_name + " " + r.since);
        }
        header.open(request_tag(r),
                    r.name + ", minor opcode " + std::to_string(r.opcode), std::move(paragraphs));
    }
    for (const Event &ev : ext.events) {
        std::vector<std::string> paragraphs{ev.doc};
        for (const List &l : ev.layout.lists) {
            if (!l.doc.empty()) {
                paragraphs.push_back(l.name + ": " + l.doc);
            }
        }
        header.open(event_tag(ev), ev.name + " event", std::move(paragraphs));
    }
}

} // namespace wyrgen
