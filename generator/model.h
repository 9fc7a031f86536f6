// wyr-gen: the typed model of one protocol description.
//
// THE DESCRIPTION FORMAT
//
// One TOML file per library, src/<prefix>/<prefix>.toml.  Everything is
// declarative and in wire order; the generator computes every offset and
// size and checks the ones the description states.  Every key changes what
// is generated (code, header or docs): a table holds only the keys of its
// kind (allowed_keys in parse.cpp), a key that means nothing where it
// stands is rejected, and so is a flag set to false, which its absence
// says already.  The top level holds [extension], [[type]], [[request]]
// and [[event]] and nothing else.
//
//   [extension]
//   wire_name   = "XFIXES"          # the name the server knows the extension by:
//                                   # 1 to 255 printable characters, no quote or backslash
//   prefix      = "xfixes"          # wyr_<prefix>_... names, and src/<prefix>/
//   deliverable = "wyr-xfixes-0"    # wyr-<name>-<N>: libwyr-<name>.so.<N>, target
//                                   # wyr-<name>; <name> is lower-case letters and
//                                   # digits, and not core, standin or gen
//   doc         = "..."             # what the extension is for
//   uses        = ["xv"]            # optional: prefixes of other libraries whose
//                                   # functions a client needs with this one's; the
//                                   # header includes theirs, the packages require them
//
// `doc` (one or two sentences in the protocol's words) is also taken by each
// [[type]], [[request]] (what it asks of the server), [request.reply] (what
// the reply holds), [[event]] and list entry; the header carries it as a
// comment.  The extension, every [[type]], [[request]] and [[event]] must
// have one; a reply's and a list's are optional.  A doc may not contain "*/".
//
// Names: every `name` of a field, list, type, member or descriptor, and the
// snake-case name of a request or event, is lower case with underscores,
// no keyword of C or C++, not of the form padN (for fields), not beginning
// with wyr_, and no name the generated code uses (wyr, memset, free,
// offsetof, the <stdint.h> types).  Every record and function that the
// names give the library, and every parameter of a request's functions,
// is declared once: a request list `items` without a count beside a field
// `items_len`, or requests Frob and FrobChecked (wyr_<prefix>_frob_checked),
// are rejected.
//
// Field lists (`fields = [...]`), used by types, requests, replies, events:
//   { name = "window", type = "window" }           a field; `name` is its C member name
//   { name = "dx", type = "i16", at = 8 }          `at` states the byte offset; it is checked
//   { pad = 3, at = 13 }                           pad bytes (C member padN, zeroed on send)
//   { name = "guid", type = "u8", count = 16 }     a fixed array of 16 (at least 1) elements
// A field's offset must be a multiple of its type's alignment.  A record's
// fixed part ends by byte 2147483647; a request's is at most 262140 bytes,
// what its 16-bit length field counts in 4-byte units.
//
// Types (`type = ...`):
//   scalars       u8 i8 u16 i16 u32 i32 u64 char (1-byte text); u64 is stored whole
//   shared types  window pixmap drawable graphics_context cursor atom visual_id
//                 colormap timestamp rectangle xfixes_region sync_fence xv_port
//                 xv_image_format_id xv_image_format_info shm_seg shape_kind
//                 render_picture randr_crtc            (declared in wyr/wyr.h)
//   local types   the `name` of a [[type]] of this description, found first
//
// Wire types of the extension, declared in this order in the header:
//   [[type]]
//   name = "barrier"          # C type wyr_<prefix>_barrier_t
//   alias = "u32"             # a typedef of a scalar; no size, fields or lists
//   iterator = true           # give it an iterator type and _next/_end
//   shared = true             # the type is declared in wyr/wyr.h already
//   shared_iterator = true    # ... and so is its iterator type (needs one)
//
//   [[type]]
//   name = "format"
//   size = 8                  # a record: its size, checked against the fields
//   fields = [ ... ]
//   lists = [ ... ]           # lists after the fixed part make it variable-size;
//                             # `size` is then the fixed part's size, and the
//                             # record always has an iterator (no `iterator` key)
//
// Lists (`lists = [...]`), in wire order, after the fixed part:
//   { name = "name", type = "char", count = "name_len" }
//   { name = "cursor_image", type = "u32", count = "width * height" }
//   { name = "rectangles", type = "rectangle", count = "length / 2" }
//   { name = "name", type = "char", count = "name_len", pad_to = 4 }
// `count` is an expression over fields of the same record: a field, or a
// field and a second operand (a field or a decimal constant of 1 to
// 4294967295; only a constant divides) joined by * or /.  `length` is the
// reply's length word.  `pad_to` (2 or 4) states a pad that the format
// places after the list, bringing the record to a multiple of that many
// bytes: the record's _sizeof counts it and the next part starts past it.
// A list of a request takes no pad_to (the request's bytes hold none); a
// list of a request without `count` takes its count as a parameter
// <name>_len of the send functions and of the request's _sizeof, and the
// request accessors derive it from the request length.  A list of a reply
// or a type has a count.
//
//   A pad part, exported as a part of its own:
//     { name = "alignment_pad", pad_to = 4 }
//   in a reply or a type, right after a byte list that is the record's
//   first list (so starts at a multiple of pad_to) and is counted by one
//   field n: the bytes that bring the list up to a multiple of pad_to,
//   ((n + 3) & ~3) - n for 4.  It has _<name> (an untyped pointer),
//   _<name>_length and _<name>_end like a byte list, and the part after it
//   is found through its _end.
//
// Requests:
//   [[request]]
//   name = "QueryVersion"     # the protocol's name; C names use snake case of it
//   c_name = "..."            # only where the rule misses: never what the rule gives
//   opcode = 0                # minor opcode; requests run from 0 without a gap
//   size = 12                 # fixed part, the 4 header bytes included
//   since = "5.0"             # optional: the extension version that brought the
//                             # request, where the published protocol makes it
//                             # certain; the header says @since <wire_name> 5.0
//   fields = [ ... ]          # from byte 4
//   lists = [ ... ]
//   [request.value_list]      # a bitmask-selected value list after the fixed part
//   mask = "value_mask"       # the 32-bit mask field of the fixed part
//   members = [ { bit = 0, name = "counter", type = "counter" }, ... ]
//   [request.reply]
//   size = 32                 # the reply's fixed part: 32 bytes or more, a multiple of 4
//   byte1 = { name = "depth", type = "u8" }   # optional; byte 1 is pad otherwise
//   fields = [ ... ]          # from byte 8 (bytes 0, 2 and 4 are the reply header)
//   lists = [ ... ]
// Two requests (or two events) may not share a name, nor the C name that
// the rule or c_name gives them.
//
// Descriptors:
//   [request.descriptor]      # a file descriptor sent beside the request bytes:
//   name = "shm_fd"           # the parameter, an int that is no field of the request,
//   after = "shmseg"          # placed right after this field among the parameters;
//                             # the send goes through wyr_send_request_with_fds
//   [request.reply]
//   carries_fds = true        # the reply brings descriptors: the sends add
//                             # WYR_SEND_REPLY_FDS, and <request>_reply_fds fetches
//                             # them for a reply of 32 + 4 x its length word bytes
//
// Event records, as a client holds them in memory (declared after the requests):
//   [[event]]
//   name = "RedirectNotify"   # C type wyr_<prefix>_redirect_notify_event_t
//   c_name = "..."            # as for a request
//   size = 112                # the fixed part, checked against the fields
//   counted_by = "length"     # a u32 field, the event's length word: it counts the
//                             # whole record, fixed part included, in 4-byte units
//   fields = [ ... ]          # from byte 0
//   lists = [ { name = "notifies", type = "notify" } ]
// An event holds none of a request's keys (opcode, value_list, reply,
// descriptor) and no pad part.  A list of an event without `count` fills
// the record after its fixed part and is counted from the `counted_by`
// field; the event's _sizeof takes that count as a parameter <name>_len.
//
// A reply whose fixed part runs past byte 32 and carries lists (derived,
// no key says it): the first list starts at `size` (say 36), but the length
// word still counts the 4-byte units after byte 32, so the reply holds
// 32 + 4 x length bytes and may end inside its fixed part.  Nothing reads
// past that end: in a count, `length` stands for the units left after the
// fixed part (length less (size - 32) / 4, never below 0), a field past
// byte 32 reads as 0 when the length word does not reach it, and the fixed
// part adds to the reply's _sizeof only as far as the length word reaches.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace wyrgen {

// A place in the description, for error messages.
struct Where {
    std::string file;
    int line = 0;
    int column = 0;
};

// A rejected description: reported as file:line:column: message.
struct DescriptionError : std::runtime_error {
    Where where;
    DescriptionError(Where w, const std::string &message)
        : std::runtime_error(message), where(std::move(w)) {}
};

struct Type;

// What a field or list element refers to, resolved.
struct TypeRef {
    const Type *type = nullptr;
};

enum class TypeKind {
    Scalar,   // u8 ... i32, char
    Alias,    // identifier or number: typedef of a scalar
    Record,   // fixed-size record of fields
    Variable, // record with lists after its fixed part
};

struct Field {
    Where where;
    std::string name;      // empty for a pad
    const Type *type = nullptr;
    uint32_t pad = 0;      // bytes, for a pad
    uint32_t array = 0;    // elements, for a fixed array such as a 16-byte GUID
    uint32_t offset = 0;   // computed
    std::optional<uint32_t> stated_offset;
    bool is_pad() const { return type == nullptr; }
    uint32_t bytes() const; // the bytes it occupies
};

// A count: a field, or two operands joined by * or /.
struct Operand {
    const Field *field = nullptr; // or a constant
    uint32_t constant = 0;
    // In a reply with long_fixed_part: the units the length word loses to
    // the fixed part (the operand is the length word), or the units it must
    // reach for the field to lie inside the reply (a field past byte 32).
    uint32_t length_less = 0;
    uint32_t length_needed = 0;
};
struct Count {
    Where where;
    std::string text;
    std::vector<Operand> operands; // one or two
    char op = 0;                   // '*' or '/' with two operands
    // A pad part's count: the pad that brings the byte count of the one
    // operand up to a multiple of pad_to.
    uint32_t pad_to = 0;
};

struct List {
    Where where;
    std::string name;
    const Type *element = nullptr;
    std::optional<Count> count; // none: counted by a parameter (request) or the
                                // field that counts the record (event)
    uint32_t pad_to = 0;        // the format's pad after the list; the next part starts past it
    std::string doc;            // what the list holds
};

// The fields and lists of a record laid out in memory.
struct Layout {
    Where where;
    uint32_t stated_size = 0;
    uint32_t size = 0; // computed fixed size
    uint32_t align = 1;
    bool long_fixed_part = false; // a reply past byte 32 with lists: derived
    std::vector<Field> fields;
    std::vector<List> lists;
};

struct Type {
    Where where;
    std::string name;   // local name, or the scalar / shared name
    std::string c_name; // wyr_..._t, or the C scalar
    TypeKind kind = TypeKind::Scalar;
    uint32_t size = 0;  // element size (fixed part for Variable)
    uint32_t align = 1;
    bool is_signed = false;
    const Type *alias_of = nullptr;
    bool iterator = false;
    bool shared = false;          // declared in wyr/wyr.h
    bool shared_iterator = false; // its iterator type too
    bool local = false;           // a type of this description
    std::string doc;              // what the type is, in the protocol's words
    Layout layout;                // Record and Variable

    bool is_plain() const { return kind == TypeKind::Scalar || kind == TypeKind::Alias; }
    std::string iterator_name() const; // wyr_..._iterator_t
    std::string stem() const;          // c_name without the _t
};

struct ValueMember {
    Where where;
    uint32_t bit = 0;
    std::string name;
    const Type *type = nullptr;
};

struct ValueList {
    Where where;
    const Field *mask = nullptr;
    std::vector<ValueMember> members; // ascending bit order
};

struct Reply {
    Layout layout;
    bool carries_fds = false; // the reply brings file descriptors
    std::string doc; // what the reply holds
};

// A file descriptor that a request sends beside its bytes.
struct Descriptor {
    Where where;
    std::string name;           // the parameter
    const Field *after = nullptr; // the field it follows among the parameters
};

struct Request {
    Where where;
    std::string name;   // protocol name
    std::string c_name; // snake case
    uint32_t opcode = 0;
    Layout layout;
    std::optional<ValueList> value_list;
    std::optional<Reply> reply;
    std::optional<Descriptor> descriptor;
    std::string doc; // what the request asks of the server
    std::string since; // the extension version that brought it, or empty
};

// An event record as a client holds it in memory.
struct Event {
    Where where;
    std::string name;   // protocol name
    std::string c_name; // snake case
    Layout layout;
    const Field *counted_by = nullptr; // counts the whole record in 4-byte units
    std::string doc;
};

struct Extension {
    std::string file;
    std::string wire_name;
    std::string prefix;
    std::string deliverable;
    std::string doc; // what the extension is for
    std::vector<std::string> uses; // prefixes of the libraries a client needs beside this one
    std::vector<std::unique_ptr<Type>> types; // local types, in order
    std::vector<Request> requests;
    std::vector<Event> events;
};

inline uint32_t Field::bytes() const {
    return is_pad() ? pad : type->size * (array != 0 ? array : 1);
}

} // namespace wyrgen
