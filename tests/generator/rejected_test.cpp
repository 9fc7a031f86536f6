// Descriptions the generator must reject, each with the place of the fault
// and the reason, and one that it accepts.
#include "emit.h"
#include "parse.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

namespace {

const char *head = R"([extension]
wire_name = "EXAMPLE"
prefix = "example"
deliverable = "wyr-example-0"
)";

std::string write_description(const std::string &name, const std::string &body) {
    std::string path = ::testing::TempDir() + "/" + name + ".toml";
    std::ofstream(path) << head << body;
    return path;
}

struct Rejected {
    const char *name;
    const char *body; // after the 4-line [extension] table
    int line;
    int column;
    const char *message;
};

// A case prints as its name, so that the test's name says which it is.
void PrintTo(const Rejected &c, std::ostream *os) { *os << c.name; }

const Rejected rejected[] = {
    {"unknown_type", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "thing", type = "gadget" } ]
)",
     10, 12, "unknown type 'gadget'"},
    {"overlapping_offset", R"(
[[request]]
name = "Frob"
opcode = 0
size = 12
fields = [
  { name = "a", type = "u32", at = 4 },
  { name = "b", type = "u32", at = 6 },
]
)",
     12, 3, "field 'b' at 6 overlaps the bytes before it, which end at 8"},
    {"missing_offset", R"(
[[request]]
name = "Frob"
opcode = 0
size = 16
fields = [
  { name = "a", type = "u32", at = 4 },
  { name = "b", type = "u32", at = 12 },
]
)",
     12, 3, "field 'b' stated at 12 but the bytes before it end at 8: a pad of 4 is missing"},
    {"size_disagrees", R"(
[[request]]
name = "Frob"
opcode = 0
size = 12
fields = [ { name = "a", type = "u32" } ]
)",
     9, 8, "stated size 12 disagrees with the layout, which is 8 bytes"},
    {"count_names_no_field", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "n", type = "u32" } ]
lists = [ { name = "items", type = "u32", count = "num_items" } ]
)",
     11, 51, "count 'num_items' names no field of this record: 'num_items'"},
    {"opcode_out_of_order", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4

[[request]]
name = "Twiddle"
opcode = 2
size = 4
)",
     11, 1, "request 'Twiddle' has minor opcode 2 where 1 comes next"},
    {"unknown_key", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
reply_fds = true
)",
     10, 13, "unknown key 'reply_fds'"},
    {"misaligned_field", R"(
[[request]]
name = "Frob"
opcode = 0
size = 12
fields = [ { name = "flag", type = "u8" }, { name = "value", type = "u32" } ]
)",
     10, 44, "field 'value' at 5 is not aligned to its type's 4 bytes"},
    {"list_after_parameter_count", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
lists = [ { name = "first", type = "u32" }, { name = "second", type = "u32" } ]
)",
     10, 45, "list 'second' follows 'first', whose count is a parameter: that list must be last"},
    {"value_list_mask", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "mask", type = "u32" } ]
[request.value_list]
mask = "value_mask"
members = [ { bit = 0, name = "a", type = "u32" } ]
)",
     12, 8, "value-list mask names no field of the request: 'value_mask'"},
    {"divides_by_field", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "n", type = "u16" }, { name = "d", type = "u16" } ]
lists = [ { name = "items", type = "u32", count = "n / d" } ]
)",
     11, 51, "count 'n / d' divides by a field; only a constant divides"},
    // A wide field keeps its 8-byte alignment.
    {"u64_misaligned", R"(
[[request]]
name = "Frob"
opcode = 0
size = 12
fields = [ { name = "stamp", type = "u64" } ]
)",
     10, 12, "field 'stamp' at 4 is not aligned to its type's 8 bytes"},
    // A descriptor stands among the parameters after a field of the
    // request's own, not after the header or a field that is not there.
    {"descriptor_after_no_field", R"(
[[request]]
name = "AttachFd"
opcode = 0
size = 8
fields = [ { name = "seg", type = "u32" } ]
[request.descriptor]
name = "fd"
after = "segment"
)",
     13, 9, "descriptor follows no field of the request: 'segment'"},
    {"descriptor_after_header", R"(
[[request]]
name = "AttachFd"
opcode = 0
size = 8
fields = [ { name = "seg", type = "u32" } ]
[request.descriptor]
name = "fd"
after = "length"
)",
     13, 9, "descriptor follows no field of the request: 'length'"},
    {"descriptor_named_like_field", R"(
[[request]]
name = "AttachFd"
opcode = 0
size = 8
fields = [ { name = "seg", type = "u32" } ]
[request.descriptor]
name = "seg"
after = "seg"
)",
     11, 1, "descriptor 'seg' has the name of a field"},
    {"carries_fds_not_a_flag", R"(
[[request]]
name = "CreateSegment"
opcode = 0
size = 4
[request.reply]
size = 32
carries_fds = "yes"
fields = [ { pad = 24 } ]
)",
     12, 15, "carries_fds must be true or false"},
    // Events: the field that counts the record is a 32-bit number, and a
    // list without a count needs it.
    {"counted_by_16_bit", R"(
[[event]]
name = "Notify"
size = 8
counted_by = "kind"
fields = [ { name = "kind", type = "u16" }, { pad = 2 }, { name = "length", type = "u32" } ]
)",
     9, 14, "counted_by names no 32-bit field of the event: 'kind'"},
    {"counted_by_no_field", R"(
[[event]]
name = "Notify"
size = 8
counted_by = "words"
fields = [ { name = "kind", type = "u32" }, { name = "length", type = "u32" } ]
)",
     9, 14, "counted_by names no 32-bit field of the event: 'words'"},
    {"event_list_uncounted", R"(
[[event]]
name = "Notify"
size = 8
fields = [ { name = "kind", type = "u32" }, { name = "length", type = "u32" } ]
lists = [ { name = "items", type = "u32" } ]
)",
     10, 11, "list 'items' has no count and the event no counted_by"},
    {"event_without_fields", R"(
[[event]]
name = "Notify"
size = 0
)",
     6, 1, "event 'Notify' has no fields"},
    {"event_twice", R"(
[[event]]
name = "Notify"
size = 4
fields = [ { name = "length", type = "u32" } ]

[[event]]
name = "Notify"
size = 4
fields = [ { name = "length", type = "u32" } ]
)",
     11, 1, "event 'Notify' is described twice"},
    // beside: a request list without a count, beside a number field of the
    // request's own.
    {"beside_no_field", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "count", type = "u32" } ]
lists = [ { name = "items", type = "u32", beside = "number" } ]
)",
     11, 52, "beside names no count field of the request: 'number'"},
    {"beside_header_field", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "count", type = "u32" } ]
lists = [ { name = "items", type = "u32", beside = "length" } ]
)",
     11, 52, "beside names no count field of the request: 'length'"},
    {"beside_with_count", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "count", type = "u32" } ]
lists = [ { name = "items", type = "u32", count = "count", beside = "count" } ]
)",
     11, 69, "beside belongs to a request list without a count"},
    {"beside_in_reply", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 32
fields = [ { name = "count", type = "u32" }, { pad = 20 } ]
lists = [ { name = "items", type = "u32", beside = "count" } ]
)",
     13, 11, "list 'items' needs a count"},
    // pad_of: a computed part of a reply or type, after one field's bytes.
    {"pad_of_no_field", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 32
fields = [ { name = "name_len", type = "u32" }, { pad = 20 } ]
lists = [
  { name = "name", type = "char", count = "name_len" },
  { name = "name_pad", pad_of = "name_length" },
]
)",
     15, 33, "count 'name_length' names no field of this record: 'name_length'"},
    {"pad_of_with_type", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 32
fields = [ { name = "name_len", type = "u32" }, { pad = 20 } ]
lists = [
  { name = "name", type = "char", count = "name_len" },
  { name = "name_pad", type = "u8", pad_of = "name_len" },
]
)",
     15, 3, "computed pad 'name_pad' has no type or count"},
    {"pad_of_with_count", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 32
fields = [ { name = "name_len", type = "u32" }, { pad = 20 } ]
lists = [
  { name = "name", type = "char", count = "name_len" },
  { name = "name_pad", pad_of = "name_len", count = "name_len" },
]
)",
     15, 3, "computed pad 'name_pad' has no type or count"},
    {"pad_of_two_operands", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 32
fields = [ { name = "name_len", type = "u32" }, { pad = 20 } ]
lists = [
  { name = "name", type = "char", count = "name_len" },
  { name = "name_pad", pad_of = "name_len * 2" },
]
)",
     15, 33, "pad_of names one field"},
    {"pad_of_in_request", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "name_len", type = "u32" } ]
lists = [
  { name = "name", type = "char", count = "name_len" },
  { name = "name_pad", pad_of = "name_len" },
]
)",
     13, 33, "a computed pad is a part of a reply or a type, not of a request"},
    // long_fixed_part: required of a reply past byte 32 with lists, and only
    // of such a reply.
    {"long_fixed_part_at_32", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 32
long_fixed_part = true
fields = [ { pad = 24 } ]
)",
     12, 19, "long_fixed_part needs a fixed part past 32 bytes"},
    {"long_reply_without_long_fixed_part", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 36
fields = [ { pad = 24 }, { name = "n", type = "u32" } ]
lists = [ { name = "items", type = "u32", count = "n" } ]
)",
     11, 8,
     "a reply whose fixed part runs past byte 32 and carries lists needs long_fixed_part = true: "
     "its length word counts from byte 32"},
    {"toml_syntax", "\n[[request]\n", 6, 11, nullptr},
};

class RejectedDescription : public ::testing::TestWithParam<Rejected> {};

TEST_P(RejectedDescription, ReportsPlaceAndReason) {
    const Rejected &c = GetParam();
    std::string path = write_description(c.name, c.body);
    try {
        wyrgen::parse_description(path);
        FAIL() << "accepted";
    } catch (const wyrgen::DescriptionError &e) {
        EXPECT_EQ(e.where.file, path);
        EXPECT_EQ(e.where.line, c.line);
        EXPECT_EQ(e.where.column, c.column);
        if (c.message != nullptr) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Generator, RejectedDescription, ::testing::ValuesIn(rejected),
                         [](const auto &info) { return std::string(info.param.name); });

// The extension, every wire type and every request must say what they are;
// the fault is placed at the table that lacks its doc.  Each body is a whole
// description.
struct Undocumented {
    const char *name;
    const char *text;
    int line;
    int column;
    const char *message;
};

void PrintTo(const Undocumented &c, std::ostream *os) { *os << c.name; }

const Undocumented undocumented[] = {
    {"extension", R"([extension]
wire_name = "EXAMPLE"
prefix = "example"
deliverable = "wyr-example-0"
)",
     1, 1, "[extension] needs a doc: what the extension is for"},
    {"type", R"([extension]
wire_name = "EXAMPLE"
prefix = "example"
deliverable = "wyr-example-0"
doc = "An example."

[[type]]
name = "thing"
alias = "u32"
)",
     7, 1, "type 'thing' needs a doc: what it is"},
    {"request", R"([extension]
wire_name = "EXAMPLE"
prefix = "example"
deliverable = "wyr-example-0"
doc = "An example."

[[request]]
name = "Frob"
doc = "Frobs."
opcode = 0
size = 4

[[request]]
name = "Twiddle"
opcode = 1
size = 4
)",
     13, 1, "request 'Twiddle' needs a doc: what it asks of the server"},
    {"blank_request", R"([extension]
wire_name = "EXAMPLE"
prefix = "example"
deliverable = "wyr-example-0"
doc = "An example."

[[request]]
name = "Frob"
doc = "  "
opcode = 0
size = 4
)",
     7, 1, "request 'Frob' needs a doc: what it asks of the server"},
    {"event", R"([extension]
wire_name = "EXAMPLE"
prefix = "example"
deliverable = "wyr-example-0"
doc = "An example."

[[event]]
name = "Notify"
size = 4
fields = [ { name = "length", type = "u32" } ]
)",
     7, 1, "event 'Notify' needs a doc: what it reports"},
    // A doc is printed inside a C comment, which it must not end.
    {"closes_comment", R"([extension]
wire_name = "EXAMPLE"
prefix = "example"
deliverable = "wyr-example-0"
doc = "An example."

[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 32
doc = "The */ frob."
fields = [ { pad = 24 } ]
)",
     13, 7, "doc must not contain '*/', which ends the C comment"},
};

class UndocumentedDescription : public ::testing::TestWithParam<Undocumented> {};

TEST_P(UndocumentedDescription, ReportsPlaceAndReason) {
    const Undocumented &c = GetParam();
    std::string path = ::testing::TempDir() + "/undocumented_" + c.name + ".toml";
    std::ofstream(path) << c.text;
    try {
        wyrgen::parse_description(path);
        FAIL() << "accepted";
    } catch (const wyrgen::DescriptionError &e) {
        EXPECT_EQ(e.where.file, path);
        EXPECT_EQ(e.where.line, c.line);
        EXPECT_EQ(e.where.column, c.column);
        EXPECT_STREQ(e.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Generator, UndocumentedDescription, ::testing::ValuesIn(undocumented),
                         [](const auto &info) { return std::string(info.param.name); });

const char *documented_head = R"([extension]
wire_name = "EXAMPLE"
prefix = "example"
deliverable = "wyr-example-0"
doc = "The example extension frobs things."
)";

std::string write_documented(const std::string &name, const std::string &body) {
    std::string path = ::testing::TempDir() + "/" + name + ".toml";
    std::ofstream(path) << documented_head << body;
    return path;
}

TEST(Generator, AcceptsAndEmitsEveryFunctionOfADescription) {
    std::string path = write_documented("accepted", R"(
[[type]]
name = "thing"
doc = "A thing."
alias = "u32"
iterator = true

[[request]]
name = "FrobThings"
doc = "Frobs things."
opcode = 0
size = 8
fields = [ { name = "count", type = "u16", at = 4 }, { pad = 2, at = 6 } ]
lists = [ { name = "things", type = "thing", count = "count" } ]
)");
    wyrgen::Model model = wyrgen::parse_description(path);
    wyrgen::Output out = wyrgen::emit_library(model.extension);
    for (const char *declaration :
         {"void wyr_example_thing_next(wyr_example_thing_iterator_t *i);",
          "wyr_untyped_iterator_t wyr_example_thing_end(wyr_example_thing_iterator_t i);",
          "wyr_no_reply_cookie_t wyr_example_frob_things_checked(wyr_connection_t *c, uint16_t "
          "count, const wyr_example_thing_t *things);",
          "wyr_example_thing_t *wyr_example_frob_things_things(const "
          "wyr_example_frob_things_request_t *R);",
          "int wyr_example_frob_things_sizeof(const void *buffer);"}) {
        EXPECT_NE(out.header.find(declaration), std::string::npos) << declaration;
    }
}

// Descriptions that use one irregular attribute each, and declarations that
// the attribute must bring to the header and the source.
struct Attribute {
    const char *name;
    const char *body; // after the documented [extension] table
    std::vector<const char *> header;
    std::vector<const char *> source;
};

void PrintTo(const Attribute &c, std::ostream *os) { *os << c.name; }

const Attribute attributes[] = {
    {"u64", R"(
[[request]]
name = "SetStamp"
doc = "Sets a window's stamp."
opcode = 0
size = 16
fields = [ { name = "window", type = "window" }, { name = "stamp", type = "u64", at = 8 } ]
)",
     {"    uint64_t stamp;\n",
      "wyr_no_reply_cookie_t wyr_example_set_stamp(wyr_connection_t *c, wyr_window_t window, "
      "uint64_t stamp);"},
     {}},
    {"descriptor", R"(
[[request]]
name = "AttachFd"
doc = "Attaches the memory behind a descriptor."
opcode = 0
size = 12
fields = [ { name = "seg", type = "u32" }, { name = "read_only", type = "u8" }, { pad = 3 } ]
[request.descriptor]
name = "fd"
after = "seg"
)",
     {"wyr_no_reply_cookie_t wyr_example_attach_fd(wyr_connection_t *c, uint32_t seg, int fd, "
      "uint8_t read_only);",
      "wyr_no_reply_cookie_t wyr_example_attach_fd_checked(wyr_connection_t *c, uint32_t seg, "
      "int fd, uint8_t read_only);"},
     {"wyr_send_request_with_fds(c, 0, ", "wyr_send_request_with_fds(c, WYR_SEND_CHECKED, "}},
    {"carries_fds", R"(
[[request]]
name = "CreateSegment"
doc = "Creates a segment and sends back its descriptor."
opcode = 0
size = 8
fields = [ { name = "size", type = "u32" } ]
[request.reply]
size = 32
carries_fds = true
byte1 = { name = "nfd", type = "u8" }
fields = [ { pad = 24 } ]
)",
     {"int *wyr_example_create_segment_reply_fds(wyr_connection_t *c, "
      "wyr_example_create_segment_reply_t *reply);"},
     // WYR_SEND_REPLY_FDS on both sends, beside WYR_SEND_CHECKED on the checked one.
     {"wyr_send_request(c, WYR_SEND_CHECKED | WYR_SEND_REPLY_FDS, ",
      "wyr_send_request(c, WYR_SEND_REPLY_FDS, ", "wyr_get_reply_fds(c, reply, "}},
    {"event_counted_by", R"(
[[event]]
name = "ItemsNotify"
doc = "Reports items."
size = 8
counted_by = "length"
fields = [ { name = "kind", type = "u32" }, { name = "length", type = "u32" } ]
lists = [ { name = "items", type = "u32" } ]
)",
     {"} wyr_example_items_notify_event_t;",
      "uint32_t *wyr_example_items_notify_items(const wyr_example_items_notify_event_t *R);",
      "int wyr_example_items_notify_items_length(const wyr_example_items_notify_event_t *R);",
      "int wyr_example_items_notify_sizeof(const void *buffer, uint32_t items_len);"},
     {}},
    {"beside", R"(
[[request]]
name = "GetItems"
doc = "Asks for items."
opcode = 0
size = 8
fields = [ { name = "count", type = "u32" } ]
lists = [ { name = "items", type = "u32", beside = "count" } ]
)",
     {"wyr_no_reply_cookie_t wyr_example_get_items(wyr_connection_t *c, uint32_t count, "
      "uint32_t items_len, const uint32_t *items);",
      "int wyr_example_get_items_sizeof(const void *buffer, uint32_t items_len);"},
     {}},
    {"pad_of", R"(
[[request]]
name = "QueryName"
doc = "Asks for a name."
opcode = 0
size = 4
[request.reply]
size = 32
fields = [ { name = "name_len", type = "u32" }, { name = "other_len", type = "u32" }, { pad = 16 } ]
lists = [
  { name = "name", type = "char", count = "name_len" },
  { name = "name_pad", pad_of = "name_len" },
  { name = "other", type = "char", count = "other_len" },
]
)",
     {"void *wyr_example_query_name_name_pad(const wyr_example_query_name_reply_t *R);",
      "int wyr_example_query_name_name_pad_length(const wyr_example_query_name_reply_t *R);",
      "wyr_untyped_iterator_t wyr_example_query_name_name_pad_end(const "
      "wyr_example_query_name_reply_t *R);",
      "char *wyr_example_query_name_other(const wyr_example_query_name_reply_t *R);"},
     {}},
    // The length word counts from byte 32: of a 36-byte fixed part, one
    // unit belongs to the fixed part.
    {"long_fixed_part", R"(
[[request]]
name = "QueryItems"
doc = "Asks for items."
opcode = 0
size = 4
[request.reply]
size = 36
long_fixed_part = true
fields = [ { pad = 24 }, { name = "first", type = "u32" } ]
lists = [ { name = "items", type = "u32", count = "length" } ]
)",
     {"int wyr_example_query_items_items_length(const wyr_example_query_items_reply_t *R);",
      "int wyr_example_query_items_sizeof(const void *buffer);"},
     {"R->length - 1u"}},
};

class AttributeDescription : public ::testing::TestWithParam<Attribute> {};

TEST_P(AttributeDescription, BringsItsDeclarations) {
    const Attribute &c = GetParam();
    std::string path = write_documented(std::string("attribute_") + c.name, c.body);
    wyrgen::Model model = wyrgen::parse_description(path);
    wyrgen::Output out = wyrgen::emit_library(model.extension);
    for (const char *text : c.header) {
        EXPECT_NE(out.header.find(text), std::string::npos) << "header lacks: " << text;
    }
    for (const char *text : c.source) {
        EXPECT_NE(out.source.find(text), std::string::npos) << "source lacks: " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Generator, AttributeDescription, ::testing::ValuesIn(attributes),
                         [](const auto &info) { return std::string(info.param.name); });

// The fuzz target of an event that no field counts takes the record as the
// bytes given, at least its fixed part; it once read the missing counting
// field.
TEST(Generator, FuzzTargetOfAnEventThatNoFieldCounts) {
    std::string path = write_documented("uncounted_event", R"(
[[event]]
name = "Notify"
doc = "Reports."
size = 4
fields = [ { name = "length", type = "u32" } ]
)");
    wyrgen::Model model = wyrgen::parse_description(path);
    std::string target = wyrgen::emit_fuzz_target(model.extension);
    EXPECT_NE(target.find("wyr_fuzz::Record::at_least(data, size, 4);"), std::string::npos);
    EXPECT_NE(target.find("wyr_example_notify_sizeof(R)"), std::string::npos);
}

// The header: the rules once at the top, then each wire type and each
// request as one group under its docs, its records before its functions,
// the functions in the order plain, variants, _aux, _reply, accessors,
// _sizeof, value-list functions, each under a comment of its own.
TEST(Generator, HeaderGroupsEachTypeAndRequestUnderItsDocs) {
    std::string path = write_documented("grouped", R"(
[[type]]
name = "thing"
doc = "A thing."
alias = "u32"
iterator = true

[[type]]
name = "box"
doc = "A box of things."
size = 4
fields = [ { name = "count", type = "u16" }, { pad = 2 } ]
lists = [ { name = "things", type = "thing", count = "count", doc = "The things in the box." } ]

[[request]]
name = "QueryBoxes"
doc = "Asks for the boxes."
opcode = 0
size = 4
fields = []
[request.reply]
doc = "The boxes of the server."
size = 32
fields = [ { name = "num_boxes", type = "u32" }, { pad = 20 } ]
lists = [ { name = "boxes", type = "box", count = "num_boxes", doc = "Every box." } ]

[[request]]
name = "SetBox"
doc = "Sets the colour of a box."
opcode = 1
size = 8
fields = [ { name = "value_mask", type = "u32" } ]
[request.value_list]
mask = "value_mask"
members = [ { bit = 0, name = "colour", type = "u32" } ]
)");
    wyrgen::Model model = wyrgen::parse_description(path);
    std::string header = wyrgen::emit_library(model.extension).header;

    const char *in_order[] = {
        " * The EXAMPLE extension, library wyr-example-0: The example extension frobs\n"
        " * things.\n",
        " * - Cookies. A request function",
        " * - Replies. A _reply function",
        " * - Value lists.",
        "extern wyr_extension_t wyr_example_id;",
        "/**\n * @name wyr_example_thing_t\n *\n * A thing.\n * @{\n */\n",
        "typedef uint32_t wyr_example_thing_t;",
        "} wyr_example_thing_iterator_t;",
        "void wyr_example_thing_next(wyr_example_thing_iterator_t *i);",
        "wyr_untyped_iterator_t wyr_example_thing_end(wyr_example_thing_iterator_t i);",
        "/** @} */",
        "/**\n * @name wyr_example_box_t\n *\n * A box of things.\n *\n"
        " * things: The things in the box.\n * @{\n */\n",
        "} wyr_example_box_t;",
        "} wyr_example_box_iterator_t;",
        "wyr_example_thing_t *wyr_example_box_things(const wyr_example_box_t *R);",
        "void wyr_example_box_next(wyr_example_box_iterator_t *i);",
        "int wyr_example_box_sizeof(const void *buffer);",
        "/** @} */",
        "/**\n * @name QueryBoxes, minor opcode 0\n *\n * Asks for the boxes.\n *\n"
        " * Reply: The boxes of the server.\n *\n * boxes: Every box.\n * @{\n */\n",
        "} wyr_example_query_boxes_request_t;",
        "} wyr_example_query_boxes_cookie_t;",
        "} wyr_example_query_boxes_reply_t;",
        "/** Sends QueryBoxes, checked; returns its cookie. */\n"
        "wyr_example_query_boxes_cookie_t wyr_example_query_boxes(wyr_connection_t *c);",
        "/** Sends QueryBoxes, unchecked; returns its cookie. */\n"
        "wyr_example_query_boxes_cookie_t wyr_example_query_boxes_unchecked(wyr_connection_t *c);",
        "wyr_example_query_boxes_reply_t *wyr_example_query_boxes_reply(wyr_connection_t *c, "
        "wyr_example_query_boxes_cookie_t cookie, wyr_error_record_t **e);",
        "int wyr_example_query_boxes_boxes_length(const wyr_example_query_boxes_reply_t *R);",
        "wyr_example_box_iterator_t wyr_example_query_boxes_boxes_iterator(",
        "int wyr_example_query_boxes_sizeof(const void *buffer);",
        "/** @} */",
        "/**\n * @name SetBox, minor opcode 1\n *\n * Sets the colour of a box.\n * @{\n */\n",
        "} wyr_example_set_box_request_t;",
        "} wyr_example_set_box_value_list_t;",
        "wyr_no_reply_cookie_t wyr_example_set_box(wyr_connection_t *c, uint32_t value_mask, "
        "const void *value_list);",
        "wyr_no_reply_cookie_t wyr_example_set_box_checked(",
        "wyr_no_reply_cookie_t wyr_example_set_box_aux(",
        "wyr_no_reply_cookie_t wyr_example_set_box_aux_checked(",
        "int wyr_example_set_box_sizeof(const void *buffer);",
        "int wyr_example_set_box_value_list_serialize(",
        "int wyr_example_set_box_value_list_unpack(",
        "int wyr_example_set_box_value_list_sizeof(",
        "void *wyr_example_set_box_value_list(const wyr_example_set_box_request_t *R);",
        "/** @} */",
        "#endif /* WYR_EXAMPLE_H */",
    };
    size_t at = 0;
    for (const char *text : in_order) {
        size_t found = header.find(text, at);
        ASSERT_NE(found, std::string::npos) << "not found after offset " << at << ": " << text;
        at = found + std::string(text).size();
    }

    // Every declaration stands right under a doc comment of its own.
    std::istringstream lines(header);
    std::string line;
    std::string previous;
    int declarations = 0;
    while (std::getline(lines, line)) {
        bool prototype = !line.empty() && std::islower(static_cast<unsigned char>(line[0])) &&
                         line.back() == ';' && line.find('(') != std::string::npos;
        bool record = line.rfind("typedef ", 0) == 0;
        if (prototype || record) {
            ++declarations;
            EXPECT_TRUE(previous.size() >= 2 && previous.compare(previous.size() - 2, 2, "*/") == 0)
                << "no doc comment above: " << line;
        }
        previous = line;
    }
    // thing: 2 records, 2 functions; box: 2 records, 6 functions; QueryBoxes:
    // 3 records, 6 functions; SetBox: 2 records, 9 functions.
    EXPECT_EQ(declarations, 4 + 8 + 9 + 11);
}

// A request's `since` puts the extension version that brought it into the
// request's group comment, under its docs; a request without one gets none.
// A version that is not <major>.<minor> is rejected at its value.
TEST(Generator, SinceNamesTheVersionThatBroughtARequest) {
    const char *requests = R"(
[[request]]
name = "QueryVersion"
doc = "Asks for the version."
opcode = 0
size = 4

[[request]]
name = "Frob"
doc = "Frobs a window."
opcode = 1
size = 8
since = "5.0"
fields = [ { name = "window", type = "window" } ]
)";
    std::string header =
        wyrgen::emit_library(
            wyrgen::parse_description(write_documented("since", requests)).extension)
            .header;
    EXPECT_NE(header.find("/**\n * @name Frob, minor opcode 1\n *\n * Frobs a window.\n *\n"
                          " * @since EXAMPLE 5.0\n * @{\n */\n"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find("/**\n * @name QueryVersion, minor opcode 0\n *\n"
                          " * Asks for the version.\n * @{\n */\n"),
              std::string::npos);
    EXPECT_EQ(header.find("@since", header.find("@since") + 1), std::string::npos);

    for (const char *bad : {"5", "5.", ".1", "v5.0", "5.0.1", "five"}) {
        std::string body = std::string(requests);
        body.replace(body.find("\"5.0\""), 5, std::string("\"") + bad + "\"");
        try {
            wyrgen::parse_description(write_documented("since_bad", body));
            ADD_FAILURE() << "accepted since = " << bad;
        } catch (const wyrgen::DescriptionError &e) {
            EXPECT_EQ(e.where.line, 18) << bad;
            EXPECT_EQ(e.where.column, 9) << bad;
            EXPECT_STREQ(e.what(), "since must read <major>.<minor>, as \"5.0\"") << bad;
        }
    }
}

// Two facts the header states only where they hold: a variable-size record
// whose C struct is rounded up past its fixed part says where its list
// really starts, and a list of rectangles, which no library steps, says how
// it is read instead.  A record whose struct is exactly its fixed part
// says neither.
TEST(Generator, HeaderSaysWhereAStructOutgrowsItsFixedPartAndHowRectanglesAreRead) {
    std::string path = write_documented("struct_tail", R"(
[[type]]
name = "label"
doc = "A label."
size = 6
fields = [ { name = "key", type = "u32" }, { name = "name_len", type = "u16" } ]
lists = [ { name = "name", type = "char", count = "name_len" } ]

[[type]]
name = "tag"
doc = "A tag."
size = 8
fields = [ { name = "key", type = "u32" }, { name = "name_len", type = "u16" }, { pad = 2 } ]
lists = [ { name = "name", type = "char", count = "name_len" } ]

[[request]]
name = "GetBox"
doc = "Asks for a box."
opcode = 0
size = 4
[request.reply]
size = 32
fields = [ { pad = 24 } ]
lists = [ { name = "rectangles", type = "rectangle", count = "length / 2" } ]
)");
    // The comments' text with their line breaks undone.
    std::string header;
    std::istringstream lines(wyrgen::emit_library(wyrgen::parse_description(path).extension).header);
    for (std::string line; std::getline(lines, line);) {
        bool continued = line.rfind(" * ", 0) == 0;
        header.append(continued ? " " : "\n");
        header.append(line, continued ? 3 : 0, std::string::npos);
    }
    // 6 bytes of fields in a struct aligned to 4: sizeof is 8.
    EXPECT_NE(header.find("sizeof(wyr_example_label_t) is 8, but on the wire the fixed part is "
                          "6 bytes and name starts at byte 6: find it with "
                          "wyr_example_label_name, not by sizeof."),
              std::string::npos)
        << header;
    EXPECT_EQ(header.find("sizeof(wyr_example_tag_t)"), std::string::npos);
    EXPECT_NE(header.find("This library has no _next or _end for wyr_rectangle_iterator_t: "),
              std::string::npos);
}

} // namespace
