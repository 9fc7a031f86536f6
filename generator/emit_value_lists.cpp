// wyr-gen: value lists: the member table, _value_list_serialize, _unpack
// and _sizeof, the sends of the packed and the unpacked list, and the
// request's _sizeof.
#include "emitter.h"

namespace wyrgen::emit_detail {

// Emits the functions of a request whose trailing values are chosen by a mask field. One member
// table, repeated inside the serialize, unpack and sizeof functions, drives all three. The plain
// and _checked sends take a list that is already packed and measure it with the emitted
// _value_list_sizeof, while the _aux pair packs a struct through the emitted _value_list_serialize
// first. The request's own _sizeof adds the same mask-derived length to the fixed part.
std::string Emitter::member_table(const Request &r) const {
    std::ostringstream b;
    // Being static and constexpr lets the emitted functions pass the table as a template argument.
    b << "    static constexpr wyr::value_member wyr_members[] = {\n";
    // A member with bit 2 and a 4-byte type gives .bit = 2 and .width = 4. The offset is left to
    // offsetof, so the compiler that builds the output settles any struct padding.
    for (const ValueMember &m : r.value_list->members) {
        b << "        {.bit = " << m.bit << ", .offset = offsetof(" << value_list_type(r) << ", "
          << m.name << "), .width = " << m.type->size << "},\n";
    }
    b << "    };\n";
    return b.str();
}

void Emitter::value_list_functions(const Request &r) {
    // request_functions calls this only when value_list is set, so the dereference needs no test.
    const ValueList &vl = *r.value_list;
    std::string stem = P_ + "_" + r.c_name;
    std::string unpacked = "const " + value_list_type(r) + " *";
    // The emitted send bodies use this name as a variable, so the mask has to be a field that
    // parameters() declares: not a pad, and at offset 4 or later.
    const std::string &mask = vl.mask->name;

    functions_.push_back(
        {"int " + stem + "_value_list_serialize(void **buffer, uint32_t " + mask + ", " +
             unpacked + "aux)",
         member_table(r) + "    return wyr::value_list_serialize<wyr_members>(buffer, " + mask +
             ", aux);\n",
         "Packs the members of aux that " + mask + " selects into *buffer, allocating it "
         "when null; returns the packed length, negative when it cannot allocate.",
         Place::ValueList});
    // The caller has to pass the mask the list was packed with, since the packed length is worked
    // out from the mask.
    functions_.push_back({"int " + stem + "_value_list_unpack(const void *buffer, uint32_t " +
                              mask + ", " + value_list_type(r) + " *aux)",
                          member_table(r) + "    return wyr::value_list_unpack<wyr_members>(buffer, " +
                              mask + ", aux);\n",
                          "Unpacks the packed list at buffer into the members of aux that " +
                              mask + " selects; returns the packed length.",
                          Place::ValueList});
    // The length depends on the mask alone, which is why the plain sends can size a caller's list
    // without looking into it.
    functions_.push_back({"int " + stem + "_value_list_sizeof(const void *buffer, uint32_t " +
                              mask + ")",
                          member_table(r) + "    (void)buffer;\n" +
                              "    return static_cast<int>(wyr::value_list_length<wyr_members>(" +
                              mask + "));\n",
                          "Returns the byte length of a packed list whose members " + mask +
                              " selects; buffer is not read.",
                          Place::ValueList});
    // The list starts right after the fixed part: a layout size of 12 emits wyr::at(R, 12).
    functions_.push_back(
        {"void *" + stem + "_value_list(const " + request_type(r) + " *R)",
         "    return const_cast<char *>(wyr::at(R, " + str(r.layout.size) + "));\n",
         "Returns a pointer to the packed value list of the " + r.name + " request R.",
         Place::ValueList});

    // Plain and _checked send the caller's packed list in place.
    std::string packed_parts = "    wyr_parts[4].base = const_cast<void *>(value_list);\n"
                               "    wyr_parts[4].length = " +
                               stem + "_value_list_sizeof(value_list, " + mask + ");\n";
    // The parameter must be called value_list because the emitted part statements refer to it by
    // that name.
    std::string params = parameters(r, "const void *value_list");
    std::string sends = "Sends " + r.name + " with the packed value_list, ";
    // part_count is 3 for a value list, so wyr_parts has 2 + 3 = 5 elements: the fixed part goes
    // in at index 2 and the list takes index 4, the last.
    functions_.push_back(documented(send_function(r, "_checked", "WYR_SEND_CHECKED", params, packed_parts, false),
                                    sends + "checked; returns its cookie.", Place::Variant));
    functions_.push_back(documented(send_function(r, "", "0", params, packed_parts, false),
                                    sends + "unchecked; returns its cookie.", Place::Send));

    // _aux and _aux_checked pack into a buffer of their own and release
    // it after the send, whatever the send returned.  When the buffer
    // cannot be allocated nothing is sent and the cookie is 0.
    std::string aux_parts =
        "    void *wyr_aux0 = nullptr;\n"
        "    int wyr_length = " +
        stem + "_value_list_serialize(&wyr_aux0, " + mask +
        ", value_list);\n"
        "    if (wyr_length < 0) {\n        wyr_ret.sequence = 0;\n        return wyr_ret;\n"
        "    }\n"
        "    wyr_parts[4].base = wyr_aux0;\n    wyr_parts[4].length = wyr_length;\n";
    // Same parameters as the packed sends, except that value_list is now a typed pointer to the
    // unpacked struct.
    std::string aux_params = parameters(r, unpacked + "value_list");
    std::string packs = "Packs value_list and sends " + r.name + ", ";
    // The final true makes send_function emit free(wyr_aux0) between the send and the return, so
    // aux_parts must declare the buffer under exactly that name.
    functions_.push_back(
        documented(send_function(r, "_aux_checked", "WYR_SEND_CHECKED", aux_params, aux_parts, true),
                   packs + "checked; returns its cookie, 0 when it cannot pack.",
                   Place::AuxVariant));
    functions_.push_back(
        documented(send_function(r, "_aux", "0", aux_params, aux_parts, true),
                   packs + "unchecked; returns its cookie, 0 when it cannot pack.", Place::Aux));
}

void Emitter::value_list_request_sizeof(const Request &r) {
    std::string stem = P_ + "_" + r.c_name;
    const std::string &mask = r.value_list->mask->name;
    // With a fixed part of 12 bytes, total starts at 12 and grows by the length that R's mask
    // selects. Only the fixed part at buffer has to be filled in, as the list's bytes are not
    // read.
    functions_.push_back(
        {"int " + stem + "_sizeof(const void *buffer)",
         "    const " + request_type(r) + " *R = static_cast<const " + request_type(r) +
             " *>(buffer);\n    uint32_t total = " + str(r.layout.size) +
             ";\n    total += static_cast<uint32_t>(" + stem + "_value_list_sizeof(wyr::at(R, " +
             str(r.layout.size) + "), R->" + mask + "));\n" +
             "    return static_cast<int>(total);\n",
         "Returns the byte size of the " + r.name + " request laid out at buffer.", Place::Size});
}

} // namespace wyrgen::emit_detail
