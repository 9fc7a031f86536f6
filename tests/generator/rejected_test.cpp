// Descriptions the generator must reject, each with the place of the fault
// and the reason, and one that it accepts.
#include "emit.h"
#include "parse.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

namespace {

// The descriptions go into a directory of the test process's own, made
// afresh and removed when the tests end, so that no file of another run
// or another user is ever read.
class DescriptionDirectory : public ::testing::Environment {
public:
    // Google Test runs this once before the first test and TearDown after the last, so all tests
    // of the process share one directory. A fatal failure here keeps the tests from running, which
    // matters because an empty path would turn the description "x" into "/x.toml".
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "wyr-gen-test-XXXXXX";
        // mkdtemp replaces the six X characters in the string's own storage and creates the
        // directory under that name. It needs a writable buffer, hence data() on a non-const
        // string, and the X characters must stay at the very end. After success the string holds
        // the real name, so it is copied into path only then.
        if (mkdtemp(pattern.data()) == nullptr) {
            FAIL() << "cannot make a temporary directory from " << pattern;
        }
        path = pattern;
    }
    void TearDown() override {
        // The path stays empty when SetUp made no directory, and there is then nothing to remove.
        // Google Test calls TearDown even after a failed SetUp.
        if (!path.empty()) {
            std::filesystem::remove_all(path);
        }
    }
    // Static, because the free function description_path needs it without a pointer to the
    // environment object. It has no usable value before SetUp, so no description may be written
    // while static objects are still being initialised.
    static inline std::string path;
};

// The variable exists for its initialiser, which registers the environment before main can reach
// RUN_ALL_TESTS; registered later, SetUp would come too late. Google Test takes ownership of the
// object and deletes it, so nothing here may do so.
const ::testing::Environment *const description_directory =
    ::testing::AddGlobalTestEnvironment(new DescriptionDirectory);

// Equal names give the same file, and a later write replaces the earlier one. Tables that reuse a
// name are kept apart by the prefixes their tests add: the case long_fixed_part of one table is
// long_fixed_part.toml, that of another attribute_long_fixed_part.toml.
std::string description_path(const std::string &name) {
    return DescriptionDirectory::path + "/" + name + ".toml";
}

const char *head = R"([extension]
wire_name = "EXAMPLE"
prefix = "example"
deliverable = "wyr-example-0"
)";

std::string write_description(const std::string &name, const std::string &body) {
    std::string path = description_path(name);
    // The stream is a temporary that ends with this statement, which flushes and closes the file.
    // The parser opens it by path afterwards and so finds the whole text.
    std::ofstream(path) << head << body;
    return path;
}

struct Rejected {
    // The name is also the file's name and the last part of the test's name. Google Test accepts
    // only letters, digits and underscores there, and no name twice in one table.
    const char *name;
    const char *body; // after the 4-line [extension] table
    int line;
    // Columns count from 1. For "fields = [ { name" the opening brace of the first field is the
    // twelfth character, so a fault of the whole field stands at 12, while a fault of one value
    // stands where that value begins.
    int column;
    // Null where only the place is checked, as for the TOML syntax error.
    const char *message;
};

// A case prints as its name, so that the test's name says which it is.
void PrintTo(const Rejected &c, std::ostream *os) { *os << c.name; }

// Each body holds the one fault that its name tells, and the numbers in a message follow from the
// layout. Fields of a request start at byte 4, after its header. In overlapping_offset, a takes
// bytes 4 to 7, so b at 6 begins before 8; in missing_offset, b at 12 leaves 12 - 8 = 4 bytes
// unexplained; in misaligned_field a single byte at 4 pushes a 4-byte value to 5. Fields of an
// event or a type start at byte 0.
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
    // A list of a reply or a type is counted; only a request leaves the
    // count to a parameter.
    {"reply_list_uncounted", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 32
fields = [ { name = "count", type = "u32" }, { pad = 20 } ]
lists = [ { name = "items", type = "u32" } ]
)",
     13, 11, "list 'items' needs a count"},
    // A pad part pads a byte list that starts at a multiple of its pad_to
    // and is counted by one field; it belongs to a reply or a type.
    {"pad_part_first", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 32
fields = [ { name = "name_len", type = "u32" }, { pad = 20 } ]
lists = [ { name = "name_pad", pad_to = 4 } ]
)",
     13, 11, "pad part 'name_pad' follows no list"},
    {"pad_part_after_words", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 32
fields = [ { name = "name_len", type = "u32" }, { pad = 20 } ]
lists = [
  { name = "names", type = "u32", count = "name_len" },
  { name = "name_pad", pad_to = 4 },
]
)",
     15, 3, "pad part 'name_pad' follows 'names', which is no byte list counted by one field"},
    {"pad_part_after_second_list", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 32
fields = [ { name = "name_len", type = "u32" }, { pad = 20 } ]
lists = [
  { name = "name", type = "char", count = "name_len" },
  { name = "other", type = "char", count = "name_len" },
  { name = "other_pad", pad_to = 4 },
]
)",
     16, 3, "pad part 'other_pad' follows 'other', which starts at no multiple of 4"},
    {"pad_part_with_count", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 32
fields = [ { name = "name_len", type = "u32" }, { pad = 20 } ]
lists = [
  { name = "name", type = "char", count = "name_len" },
  { name = "name_pad", pad_to = 4, count = "name_len" },
]
)",
     15, 44, "'count' means nothing in a pad part"},
    {"pad_part_in_request", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "name_len", type = "u32" } ]
lists = [
  { name = "name", type = "char", count = "name_len" },
  { name = "name_pad", pad_to = 4 },
]
)",
     13, 33, "a pad part belongs to a reply or a type"},
    // The sent bytes of a request hold no pad between its lists.
    {"pad_to_in_request", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "name_len", type = "u32" } ]
lists = [ { name = "name", type = "char", count = "name_len", pad_to = 4 } ]
)",
     11, 72, "'pad_to' means nothing in a request list"},
    // An event is read as an event: what only a request has means nothing
    // in it, nor does a pad part.
    {"opcode_on_event", R"(
[[event]]
name = "Notify"
opcode = 3
size = 4
fields = [ { name = "length", type = "u32" } ]
)",
     8, 10, "'opcode' means nothing in an event"},
    {"pad_part_in_event", R"(
[[event]]
name = "Notify"
size = 8
fields = [ { name = "length", type = "u32" }, { name = "name_len", type = "u32" } ]
lists = [
  { name = "name", type = "char", count = "name_len" },
  { name = "name_pad", pad_to = 4 },
]
)",
     12, 33, "a pad part belongs to a reply or a type"},
    // The format derives a long fixed part; the attribute is gone.
    {"long_fixed_part", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 36
long_fixed_part = true
fields = [ { pad = 28 } ]
)",
     12, 19, "unknown key 'long_fixed_part'"},
    // Attributes that would change nothing.
    {"alias_with_fields", R"(
[[type]]
name = "thing"
alias = "u32"
fields = [ { name = "value", type = "u32" } ]
)",
     9, 10, "'fields' means nothing in an alias type"},
    {"iterator_of_variable_record", R"(
[[type]]
name = "box"
size = 4
iterator = true
fields = [ { name = "n", type = "u32" } ]
lists = [ { name = "items", type = "u32", count = "n" } ]
)",
     9, 12, "iterator means nothing on a variable-size record, which always has one"},
    {"flag_false", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 32
carries_fds = false
fields = [ { pad = 24 } ]
)",
     12, 15, "carries_fds = false is what its absence says; leave it out"},
    {"byte1_pad", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 32
byte1 = { pad = 1 }
fields = [ { pad = 24 } ]
)",
     12, 9, "byte1 as a pad is what its absence says; leave it out"},
    {"array_of_none", R"(
[[type]]
name = "block"
size = 4
fields = [ { name = "words", type = "u32", count = 0 }, { name = "n", type = "u32" } ]
)",
     9, 52, "a fixed array has at least one element"},
    {"c_name_as_derived", R"(
[[request]]
name = "NotifyMSC"
c_name = "notify_msc"
opcode = 0
size = 4
)",
     8, 10, "c_name 'notify_msc' is what the name gives; leave it out"},
    // Constants are read whole and must fit in 32 bits.
    {"constant_past_32_bits", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "name_len", type = "u32" } ]
lists = [ { name = "name", type = "u8", count = "name_len * 4294967297" } ]
)",
     11, 49,
     "count 'name_len * 4294967297' has the constant 4294967297, which does not fit in 32 bits"},
    {"constant_with_letters", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "name_len", type = "u32" } ]
lists = [ { name = "name", type = "u8", count = "name_len * 2abc" } ]
)",
     11, 49, "count 'name_len * 2abc' has '2abc', which is no number"},
    {"constant_past_64_bits", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "name_len", type = "u32" } ]
lists = [ { name = "name", type = "u8", count = "name_len * 99999999999999999999999" } ]
)",
     11, 49, "count 'name_len * 99999999999999999999999' has the constant 99999999999999999999999, "
             "which does not fit in 32 bits"},
    // 1073741825 words are 4294967300 bytes, 4 once wrapped at 32 bits.
    {"array_past_record_size", R"(
[[type]]
name = "block"
size = 4
fields = [ { name = "words", type = "u32", count = 1073741825 } ]
)",
     9, 12, "field 'words' ends past byte 2147483647, more than a record's size can hold"},
    {"request_past_length_field", R"(
[[request]]
name = "Frob"
opcode = 0
size = 262144
fields = [ { pad = 262140 } ]
)",
     9, 8, "a fixed part of 262144 bytes is more than the request's 16-bit length field can carry "
           "(262140 bytes)"},
    {"unknown_table", R"(
[[requst]]
name = "Frob"
opcode = 0
size = 4
)",
     6, 1, "unknown table 'requst'"},
    // Names are C identifiers of the generated code.
    {"field_keyword", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "default", type = "u32" } ]
)",
     10, 12, "field name 'default' is a keyword of C or C++"},
    {"list_keyword", R"(
[[type]]
name = "box"
size = 4
fields = [ { name = "n", type = "u32" } ]
lists = [ { name = "class", type = "u8", count = "n" } ]
)",
     10, 11, "list name 'class' is a keyword of C or C++"},
    {"type_keyword", R"(
[[type]]
name = "union"
alias = "u32"
)",
     6, 1, "type name 'union' is a keyword of C or C++"},
    {"request_keyword", R"(
[[request]]
name = "Delete"
opcode = 0
size = 4
)",
     6, 1, "request name 'delete' is a keyword of C or C++"},
    {"field_named_as_integer_type", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "uint32_t", type = "u32" } ]
)",
     10, 12, "field name 'uint32_t' is a name the generated code uses"},
    {"field_named_as_generated_local", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "wyr_out", type = "u32" } ]
)",
     10, 12, "field name 'wyr_out' begins with wyr_, as the generated code's own names do"},
    {"field_named_as_pad", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "pad0", type = "u32" } ]
)",
     10, 12, "field name 'pad0' is of the form padN that the pads take"},
    {"field_named_as_connection", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "c", type = "u32" } ]
)",
     10, 12, "field 'c' makes the name 'c', which the connection parameter already makes"},
    {"field_named_as_list_length", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "items_len", type = "u32" } ]
lists = [ { name = "items", type = "u32" } ]
)",
     11, 11,
     "the length of list 'items' makes the name 'items_len', which field 'items_len' already "
     "makes"},
    {"mask_named_as_parameter", R"(
[[request]]
name = "Frob"
opcode = 0
size = 8
fields = [ { name = "aux", type = "u32" } ]
[request.value_list]
mask = "aux"
members = [ { bit = 0, name = "a", type = "u32" } ]
)",
     11, 1, "the mask 'aux' makes the name 'aux', which the unpacked list parameter already makes"},
    {"request_named_as_variant", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4

[[request]]
name = "FrobChecked"
opcode = 1
size = 4
)",
     11, 1,
     "request 'FrobChecked' makes the name 'wyr_example_frob_checked', which request 'Frob' "
     "already makes"},
    {"type_named_as_request_record", R"(
[[type]]
name = "frob_request"
alias = "u32"

[[request]]
name = "Frob"
opcode = 0
size = 4
)",
     10, 1,
     "request 'Frob' makes the name 'wyr_example_frob_request_t', which type 'frob_request' "
     "already makes"},
    {"list_named_as_length", R"(
[[request]]
name = "Frob"
opcode = 0
size = 4
[request.reply]
size = 32
fields = [ { name = "n", type = "u32" }, { pad = 20 } ]
lists = [
  { name = "items", type = "u32", count = "n" },
  { name = "items_length", type = "u32", count = "n" },
]
)",
     15, 3,
     "list 'items_length' of the reply of request 'Frob' makes the name "
     "'wyr_example_frob_items_length', which list 'items' of the reply of request 'Frob' "
     "already makes"},
    // Two names that the rule turns into one C name.
    {"c_name_clash", R"(
[[request]]
name = "GetThing"
opcode = 0
size = 4

[[request]]
name = "GetTHING"
opcode = 1
size = 4
)",
     11, 1, "request 'GetTHING' has the C name 'get_thing' of request 'GetThing'"},
    {"toml_syntax", "\n[[request]\n", 6, 11, nullptr},
};

// The fixture adds nothing of its own. It ties the tests to their parameter type, which is why
// descriptions given whole, with a different struct, need a second fixture.
class RejectedDescription : public ::testing::TestWithParam<Rejected> {};

// The parser reports a fault by throwing, so returning normally is the failure, and FAIL both
// records it and leaves the test. The handler takes only DescriptionError; an exception of another
// type escapes it and fails the test as well.
TEST_P(RejectedDescription, ReportsPlaceAndReason) {
    const Rejected &c = GetParam();
    std::string path = write_description(c.name, c.body);
    try {
        wyrgen::parse_description(path);
        FAIL() << "accepted";
    } catch (const wyrgen::DescriptionError &e) {
        // The place must carry the path exactly as it was given to the parser, not a shortened or
        // resolved form.
        EXPECT_EQ(e.where.file, path);
        EXPECT_EQ(e.where.line, c.line);
        EXPECT_EQ(e.where.column, c.column);
        // EXPECT_STREQ counts a null pointer as different from every string, so a case without a
        // message has to skip the comparison.
        if (c.message != nullptr) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// ValuesIn makes one test of each row, and the lambda names it after the row instead of its index,
// as in Generator/RejectedDescription.ReportsPlaceAndReason/unknown_type. A new row needs no other
// registration.
INSTANTIATE_TEST_SUITE_P(Generator, RejectedDescription, ::testing::ValuesIn(rejected),
                         [](const auto &info) { return std::string(info.param.name); });

// Faults shown by a whole description.  The extension, every wire type and
// every request must say what they are; the fault is placed at the table
// that lacks its doc.
struct Whole {
    const char *name;
    const char *text;
    int line;
    int column;
    // Compared in every case, so unlike the message of Rejected it may not be null.
    const char *message;
};

// Google Test finds this function through the namespace of its argument, so it has to stay in the
// same namespace as Whole. Without it, a case would be printed as the raw bytes of the struct.
void PrintTo(const Whole &c, std::ostream *os) { *os << c.name; }

const Whole undocumented[] = {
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

// The [extension] table: its keys, and the deliverable and wire names that
// the build and the source take from it.
const Whole extension_faults[] = {
    {"unknown_key", R"([extension]
wire_name = "EXAMPLE"
prefix = "example"
deliverable = "wyr-example-0"
soname = "libwyr-example.so.0"
doc = "An example."
)",
     5, 10, "unknown key 'soname'"},
    {"core_deliverable", R"([extension]
wire_name = "EXAMPLE"
prefix = "example"
deliverable = "wyr-1"
doc = "An example."
)",
     4, 15,
     "deliverable 'wyr-1' must read wyr-<name>-<N>: <name> lower-case letters and digits, <N> a "
     "number"},
    {"deliverable_without_number", R"([extension]
wire_name = "EXAMPLE"
prefix = "example"
deliverable = "wyr-example-x"
doc = "An example."
)",
     4, 15,
     "deliverable 'wyr-example-x' must read wyr-<name>-<N>: <name> lower-case letters and "
     "digits, <N> a number"},
    {"deliverable_upper_case", R"([extension]
wire_name = "EXAMPLE"
prefix = "example"
deliverable = "wyr-Example-0"
doc = "An example."
)",
     4, 15,
     "deliverable 'wyr-Example-0' must read wyr-<name>-<N>: <name> lower-case letters and "
     "digits, <N> a number"},
    {"deliverable_of_the_core", R"([extension]
wire_name = "EXAMPLE"
prefix = "example"
deliverable = "wyr-core-1"
doc = "An example."
)",
     4, 15,
     "deliverable 'wyr-core-1' takes the name 'core', which the core or the build already uses"},
    {"wire_name_with_quote", R"([extension]
wire_name = "EX\"AMPLE"
prefix = "example"
deliverable = "wyr-example-0"
doc = "An example."
)",
     2, 13,
     "wire_name 'EX\"AMPLE' must be 1 to 255 printable characters without a quote or backslash"},
    {"wire_name_empty", R"([extension]
wire_name = ""
prefix = "example"
deliverable = "wyr-example-0"
doc = "An example."
)",
     2, 13, "wire_name '' must be 1 to 255 printable characters without a quote or backslash"},
};

// Both tables of whole descriptions run through this one fixture and its one test body, each by an
// instantiation of its own.
class WholeDescription : public ::testing::TestWithParam<Whole> {};

TEST_P(WholeDescription, ReportsPlaceAndReason) {
    const Whole &c = GetParam();
    // The prefix keeps these files apart from those of the rejected table, which also has a case
    // named unknown_key.
    std::string path = description_path(std::string("whole_") + c.name);
    // The text is written alone. Putting either of the shared heads before it would define
    // [extension] twice and shift every line.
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

// The first argument goes before the fixture's name in the test names, so Undocumented and
// Extension tell which table a failing case is in. Names have to be unique within one table only.
INSTANTIATE_TEST_SUITE_P(Undocumented, WholeDescription, ::testing::ValuesIn(undocumented),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Extension, WholeDescription, ::testing::ValuesIn(extension_faults),
                         [](const auto &info) { return std::string(info.param.name); });

const char *documented_head = R"([extension]
wire_name = "EXAMPLE"
prefix = "example"
deliverable = "wyr-example-0"
doc = "The example extension frobs things."
)";

// For descriptions that have to pass the whole parser, doc checks included. Each type, request and
// event in the body therefore needs a doc of its own, or parsing throws and the test fails before
// anything is emitted.
std::string write_documented(const std::string &name, const std::string &body) {
    std::string path = description_path(name);
    std::ofstream(path) << documented_head << body;
    return path;
}

// This follows one description from text to model to emitted library. The fields fill the stated 8
// bytes: the header to 4, count to 6, the pad to 8. Because the list names count as its length,
// the request function takes count itself and no separate length, and the size function can work
// from the buffer alone.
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
    // Each string is a complete prototype up to its semicolon, so a changed parameter type, name
    // or order makes the search fail. Where it stands in the header does not matter here.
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

// The limits themselves are accepted: a fixed part of 262140 bytes, 65535
// units of the request length field, and the constant 4294967295.
TEST(Generator, AcceptsTheLargestFixedPartAndConstant) {
    // The sizes add up to the limit: 4 bytes of header, 4 for n and a pad of 262132 make 262140,
    // which is 4 * 65535. One unit more is the case request_past_length_field, which must be
    // rejected. The constant is 2 to the power of 32, less 1.
    std::string path = write_documented("limits", R"(
[[request]]
name = "Frob"
doc = "Frobs."
opcode = 0
size = 262140
fields = [ { name = "n", type = "u32" }, { pad = 262132 } ]
lists = [ { name = "items", type = "u8", count = "n * 4294967295" } ]
)");
    wyrgen::Model model = wyrgen::parse_description(path);
    // The layout is computed from the fields, so this checks that the sum came through whole and
    // was not cut to 16 bits, where 262140 would become 65532.
    EXPECT_EQ(model.extension.requests.at(0).layout.size, 262140u);
    std::string source = wyrgen::emit_library(model.extension).source;
    // The constant must reach the C expression unchanged and with the suffix u, which keeps the
    // multiplication unsigned.
    EXPECT_NE(source.find("R->n * 4294967295u"), std::string::npos);
}

// Descriptions that use one irregular attribute each, and declarations that
// the attribute must bring to the header and the source.
struct Attribute {
    // Used for the test's name and, after the prefix attribute_, for the file.
    const char *name;
    const char *body; // after the documented [extension] table
    // Fragments that have to occur somewhere in the header, in whatever order. An empty list
    // checks nothing, which is how cases with no particular demand on the source leave theirs.
    std::vector<const char *> header;
    std::vector<const char *> source;
};

// Declared beside Attribute so that Google Test finds it by the argument's namespace and prints
// the name instead of the struct's bytes, which here would include the insides of two vectors.
void PrintTo(const Attribute &c, std::ostream *os) { *os << c.name; }

// Two of the arithmetic fragments, worked through. For pad_part a name_len of 5 gives (5 + 3) & ~3
// = 8, less 5, a pad of 3; a name_len of 8 gives a pad of 0. For long_fixed_part the fixed 36
// bytes reach one 4-byte unit past byte 32, so a length word of 3 leaves 3 - 1 = 2 items, and the
// reply is 32 + 4 * 3 = 44 bytes, the same as 36 + 2 * 4.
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
      "/** Returns the number of elements of items, as many as the event's own length word holds. */\n"
      "int wyr_example_items_notify_items_length(const wyr_example_items_notify_event_t *R);",
      "int wyr_example_items_notify_sizeof(const void *buffer, uint32_t items_len);"},
     {}},
    // A request list without a count takes its length as a parameter.
    {"parameter_length", R"(
[[request]]
name = "GetItems"
doc = "Asks for items."
opcode = 0
size = 8
fields = [ { name = "count", type = "u32" } ]
lists = [ { name = "items", type = "u32" } ]
)",
     {"wyr_no_reply_cookie_t wyr_example_get_items(wyr_connection_t *c, uint32_t count, "
      "uint32_t items_len, const uint32_t *items);",
      "/** Returns the number of elements of items, as many as the request length holds. */\n"
      "int wyr_example_get_items_items_length(const wyr_example_get_items_request_t *R);",
      "int wyr_example_get_items_sizeof(const void *buffer, uint32_t items_len);"},
     {}},
    // A pad part is the pad after a byte list, read from its count.
    {"pad_part", R"(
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
  { name = "name_pad", pad_to = 4 },
  { name = "other", type = "char", count = "other_len" },
]
)",
     {"void *wyr_example_query_name_name_pad(const wyr_example_query_name_reply_t *R);",
      "int wyr_example_query_name_name_pad_length(const wyr_example_query_name_reply_t *R);",
      "wyr_untyped_iterator_t wyr_example_query_name_name_pad_end(const "
      "wyr_example_query_name_reply_t *R);",
      "char *wyr_example_query_name_other(const wyr_example_query_name_reply_t *R);"},
     {"    return static_cast<int>((((R->name_len + 3u) & ~3u) - R->name_len));\n",
      "    wyr_untyped_iterator_t prev = wyr_example_query_name_name_pad_end(R);\n"
      "    const char *start = wyr::follow(prev, 0);\n"
      "    return reinterpret_cast<char *>(const_cast<char *>(start));\n"}},
    // pad_to places the list after it: a byte list after a padded one
    // starts at the next multiple of 4, and the size counts the pad.
    {"pad_to", R"(
[[type]]
name = "names"
doc = "Two names."
size = 4
fields = [ { name = "first_len", type = "u16" }, { name = "second_len", type = "u16" } ]
lists = [
  { name = "first", type = "char", count = "first_len", pad_to = 4 },
  { name = "second", type = "char", count = "second_len" },
]
)",
     {"char *wyr_example_names_second(const wyr_example_names_t *R);"},
     {"char *wyr_example_names_second(const wyr_example_names_t *R)\n{\n"
      "    wyr_untyped_iterator_t prev = wyr_example_names_first_end(R);\n"
      "    const char *start = wyr::follow(prev, 3);\n",
      "    total += wyr::padded_block(R->first_len, 1, 1);\n"
      "    total = wyr::pad_to(total, 4);\n"}},
    // The length word counts from byte 32: of a 36-byte fixed part with a
    // list after it, one unit belongs to the fixed part.
    {"long_fixed_part", R"(
[[request]]
name = "QueryItems"
doc = "Asks for items."
opcode = 0
size = 4
[request.reply]
size = 36
fields = [ { pad = 24 }, { name = "first", type = "u32" } ]
lists = [ { name = "items", type = "u32", count = "length" } ]
)",
     {"int wyr_example_query_items_items_length(const wyr_example_query_items_reply_t *R);",
      "int wyr_example_query_items_sizeof(const void *buffer);"},
     {"R->length - 1u", "R->length >= 1u, 1) ? 36u : 32u + 4u * R->length"}},
};

class AttributeDescription : public ::testing::TestWithParam<Attribute> {};

// The description has to parse and emit first; a DescriptionError is not caught here and fails the
// test. Then each fragment is searched for by itself, with EXPECT, so one run names all that are
// absent.
TEST_P(AttributeDescription, BringsItsDeclarations) {
    const Attribute &c = GetParam();
    std::string path = write_documented(std::string("attribute_") + c.name, c.body);
    wyrgen::Model model = wyrgen::parse_description(path);
    wyrgen::Output out = wyrgen::emit_library(model.extension);
    for (const char *text : c.header) {
        // The message gives the fragment alone, with the output it was sought in. The comparison
        // itself can only show two positions.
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
    // The event has neither counted_by nor a list, so its 4 fixed bytes are the whole record. That
    // is accepted: a counting field is demanded only when a list has no count.
    std::string path = write_documented("uncounted_event", R"(
[[event]]
name = "Notify"
doc = "Reports."
size = 4
fields = [ { name = "length", type = "u32" } ]
)");
    wyrgen::Model model = wyrgen::parse_description(path);
    std::string target = wyrgen::emit_fuzz_target(model.extension);
    // The 4 is the event's stated size. Input shorter than the fixed part could not hold the
    // length field, and there is no count from which a longer need could be worked out.
    EXPECT_NE(target.find("wyr_fuzz::Record::at_least(data, size, 4);"), std::string::npos);
    // The size function takes the record alone. An event whose list is counted by counted_by has a
    // second parameter for the list's length, as the case event_counted_by shows.
    EXPECT_NE(target.find("wyr_example_notify_sizeof(R)"), std::string::npos);
}

// The header: the rules once at the top, then each wire type and each
// request as one group under its docs, its records before its functions,
// the functions in the order plain, variants, _aux, _reply, accessors,
// _sizeof, value-list functions, each under a comment of its own.
TEST(Generator, HeaderGroupsEachTypeAndRequestUnderItsDocs) {
    // The description has one of each kind of group: an alias with an iterator, a variable-size
    // type, a request with a reply and a request with a value list. The docs of lists and of the
    // reply are there because they are printed in the group comment, under the doc of the type or
    // request itself.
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

    // The order of the rows is what is tested. Text between two rows is passed over, so the array
    // need not quote the entire header. Strings that span lines contain the comment's line breaks,
    // so a doc of another length can move a break and require a change here.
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
        // Searching on from the end of the last match is what enforces the order, and it lets a
        // string occur more than once: the group end is listed four times, and each search has to
        // find a later one.
        size_t found = header.find(text, at);
        // This has to stop the test. Going on with npos would wrap the next start: npos plus the 9
        // characters of a group end is 8, so the search would begin again near the top and report
        // misleading places.
        ASSERT_NE(found, std::string::npos) << "not found after offset " << at << ": " << text;
        at = found + std::string(text).size();
    }

    // Every declaration stands right under a doc comment of its own.
    std::istringstream lines(header);
    std::string line;
    std::string previous;
    // Compared with the expected total of 32 after the loop. Without the count, a header whose
    // lines the two tests below no longer recognise would pass with nothing checked.
    int declarations = 0;
    while (std::getline(lines, line)) {
        // A prototype is known by its shape: it starts in the first column with a small letter,
        // ends in a semicolon and has a parenthesis. Struct members are indented, a struct's
        // closing line starts with a brace, and the extern variable has no parenthesis, so none of
        // them count. The empty check must come first because back() on an empty string is
        // undefined, and so is islower on a negative char.
        bool prototype = !line.empty() && std::islower(static_cast<unsigned char>(line[0])) &&
                         line.back() == ';' && line.find('(') != std::string::npos;
        // Looking backwards from position 0 can only match at the start of the line, so this is a
        // test for a prefix. It takes in both the alias typedefs and the first line of a struct
        // typedef.
        bool record = line.rfind("typedef ", 0) == 0;
        if (prototype || record) {
            ++declarations;
            // A comment of one line and the last line of a longer one both end with the same two
            // characters. The size is tested first because size() - 2 on a shorter string would
            // wrap to a huge position, and compare would throw.
            EXPECT_TRUE(previous.size() >= 2 && previous.compare(previous.size() - 2, 2, "*/") == 0)
                << "no doc comment above: " << line;
        }
        // Kept for every line, blank ones included, so a blank line between a comment and its
        // declaration is reported as well.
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
    // The same text serves both halves of the test: as it stands it must be accepted, and below
    // the version in it is replaced. QueryVersion has no since and shows what the comment looks
    // like without one.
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
    // The version is printed with the wire name from the [extension] table, after an empty comment
    // line and before the group opens. On a mismatch the whole header is printed.
    EXPECT_NE(header.find("/**\n * @name Frob, minor opcode 1\n *\n * Frobs a window.\n *\n"
                          " * @since EXAMPLE 5.0\n * @{\n */\n"),
              std::string::npos)
        << header;
    // The group opens directly after the doc, with no empty line left behind for the version that
    // is not there.
    EXPECT_NE(header.find("/**\n * @name QueryVersion, minor opcode 0\n *\n"
                          " * Asks for the version.\n * @{\n */\n"),
              std::string::npos);
    // Searches for a second occurrence beyond the first, so the whole header may hold just one.
    // The first is already required above; were it absent, npos + 1 would wrap to 0 and this line
    // alone would not notice.
    EXPECT_EQ(header.find("@since", header.find("@since") + 1), std::string::npos);

    // Between them these lack the point, the minor or the major number, or add a letter, a third
    // number or words. "5.0.1" begins with a valid version, so the value has to be matched to its
    // end.
    for (const char *bad : {"5", "5.", ".1", "v5.0", "5.0.1", "five"}) {
        std::string body = std::string(requests);
        body.replace(body.find("\"5.0\""), 5, std::string("\"") + bad + "\"");
        try {
            wyrgen::parse_description(write_documented("since_bad", body));
            // Unlike FAIL, this does not return from the test, so the remaining versions are still
            // tried after one is wrongly accepted.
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
    // The two types differ in one pad. Both have 6 bytes of values, but tag states the 2 bytes
    // that its struct has anyway, so its fixed part and its sizeof are both 8, while label has 6
    // and 8. In the reply, length counts 4-byte units and a rectangle takes 8 bytes, hence length
    // / 2.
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
    // The generator wraps its comments, so a sentence searched for below may be broken at a place
    // that depends on the names in it. Joining the lines first makes the test independent of the
    // wrapping.
    std::istringstream lines(wyrgen::emit_library(wyrgen::parse_description(path).extension).header);
    for (std::string line; std::getline(lines, line);) {
        // The space after the star is part of the test. An empty comment line and a closing line
        // do not have it and so keep their own lines, which stops separate paragraphs from running
        // together.
        bool continued = line.rfind(" * ", 0) == 0;
        header.append(continued ? " " : "\n");
        // For a continued line the copy starts at 3, past the space, star and space, and the one
        // space appended above takes the place of the line break. Other lines are copied whole.
        header.append(line, continued ? 3 : 0, std::string::npos);
    }
    // 6 bytes of fields in a struct aligned to 4: sizeof is 8.
    EXPECT_NE(header.find("sizeof(wyr_example_label_t) is 8, but on the wire the fixed part is "
                          "6 bytes and name starts at byte 6: find it with "
                          "wyr_example_label_name, not by sizeof."),
              std::string::npos)
        << header;
    // The search stops at the type's name, so no wording of the note is let through for a record
    // whose struct ends where its fixed part does.
    EXPECT_EQ(header.find("sizeof(wyr_example_tag_t)"), std::string::npos);
    // The reply's rectangles are a core type that the extension does not define, so the header has
    // to say that the usual stepping functions are not there. Only the opening of the note is
    // fixed here, and the advice after the colon may be reworded.
    EXPECT_NE(header.find("This library has no _next or _end for wyr_rectangle_iterator_t: "),
              std::string::npos);
}

} // namespace
