// Descriptions the generator must reject, each with the place of the fault
// and the reason, and one that it accepts.
#include "emit.h"
#include "parse.h"

#include <gtest/gtest.h>

#include <fstream>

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

TEST(Generator, AcceptsAndEmitsEveryFunctionOfADescription) {
    std::string path = write_description("accepted", R"(
[[type]]
name = "thing"
alias = "u32"
iterator = true

[[request]]
name = "FrobThings"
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

} // namespace
