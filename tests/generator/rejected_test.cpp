// Descriptions the generator must reject, each with the place of the fault
// and the reason, and one that it accepts.
#include "emit.h"
#include "parse.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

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

} // namespace
