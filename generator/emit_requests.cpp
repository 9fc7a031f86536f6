// wyr-gen: requests: the frame every request function shares, the send
// pair, the reply function, and the descriptors a request sends or a
// reply carries.
#include "emitter.h"

namespace wyrgen::emit_detail {

uint32_t Emitter::part_count(const Request &r) {
    if (r.value_list) {
        return 3;
    }
    return 2 + 2 * static_cast<uint32_t>(r.layout.lists.size());
}

// The parameters after the connection: the fields, then per list its
// count where no field carries it and its pointer.
std::string Emitter::parameters(const Request &r, const std::string &value_list_param) {
    std::string params = "wyr_connection_t *c";
    for (const Field &f : r.layout.fields) {
        if (f.offset >= 4 && !f.is_pad()) {
            params += ", " + f.type->c_name + " " + f.name;
        }
        if (r.descriptor && r.descriptor->after == &f) {
            params += ", int " + r.descriptor->name;
        }
    }
    for (const List &l : r.layout.lists) {
        if (!l.count) {
            params += ", uint32_t " + l.name + "_len";
        }
        params += ", const " + l.element->c_name + " *" + l.name;
    }
    if (!value_list_param.empty()) {
        params += ", " + value_list_param;
    }
    return params;
}

// Stores the fields into wyr_out, in offset order; pads are zeroed.
std::string Emitter::store_fields(const Request &r) {
    std::ostringstream b;
    for (const Field &f : r.layout.fields) {
        if (f.offset < 4) {
            continue;
        }
        if (!f.is_pad()) {
            b << "    wyr_out." << f.name << " = " << f.name << ";\n";
        } else if (f.pad == 1) {
            b << "    wyr_out." << f.name << " = 0;\n";
        } else {
            b << "    memset(wyr_out." << f.name << ", 0, " << f.pad << ");\n";
        }
    }
    return b.str();
}

// The frame every request function shares: description, fixed part,
// vector and cookie; `parts` fills the elements after the fixed part.
// An _aux function releases the buffer it packed into after the send.
Function Emitter::send_function(const Request &r, const std::string &suffix, const std::string &flags,
                                const std::string &params, const std::string &parts,
                                bool releases_buffer) const {
    std::ostringstream b;
    b << "    static const wyr_request_description_t wyr_description = {\n"
      << "        .part_count = " << part_count(r) << ",\n"
      << "        .extension = &" << P_ << "_id,\n"
      << "        .minor_opcode = " << r.opcode << ",\n"
      << "        .no_reply = " << (r.reply ? 0 : 1) << ",\n"
      << "    };\n"
      << "    " << request_type(r) << " wyr_out;\n"
      << "    wyr_iovec_t wyr_parts[" << 2 + part_count(r) << "];\n"
      << "    " << cookie_type(r) << " wyr_ret;\n"
      << store_fields(r) << "    wyr::put_part(&wyr_parts[2], &wyr_out, " << r.layout.size
      << ");\n"
      << parts << send_call(r, flags);
    if (releases_buffer) {
        b << "    free(wyr_aux0);\n";
    }
    b << "    return wyr_ret;\n";
    return {cookie_type(r) + " " + P_ + "_" + r.c_name + suffix + "(" + params + ")", b.str()};
}

// The list elements: the caller's pointer and the byte length formed
// from the count parameter, each followed by its pad element.
std::string Emitter::list_parts(const Request &r) {
    std::ostringstream b;
    uint32_t element = 4;
    for (const List &l : r.layout.lists) {
        std::string count = l.count ? count_over(*l.count, "") : l.name + "_len";
        b << "    wyr::put_list(&wyr_parts[" << element << "], " << l.name
          << ", wyr::list_bytes(" << count << ", " << l.element->size << "));\n";
        element += 2;
    }
    return b.str();
}

// The two functions of a request's pair: checked when it has a reply
// or in its _checked variant, unchecked otherwise.
void Emitter::send_pair(const Request &r) {
    std::string params = parameters(r, "");
    std::string parts = list_parts(r);
    std::string sends = "Sends " + r.name + ", ";
    if (r.reply) {
        // A reply that carries descriptors asks the core to keep them.
        bool fds = r.reply->carries_fds;
        functions_.push_back(documented(
            send_function(r, "", fds ? "WYR_SEND_CHECKED | WYR_SEND_REPLY_FDS" : "WYR_SEND_CHECKED",
                          params, parts, false),
            sends + "checked; returns its cookie.", Place::Send));
        functions_.push_back(documented(
            send_function(r, "_unchecked", fds ? "WYR_SEND_REPLY_FDS" : "0", params, parts, false),
            sends + "unchecked; returns its cookie.", Place::Variant));
    } else {
        functions_.push_back(
            documented(send_function(r, "_checked", "WYR_SEND_CHECKED", params, parts, false),
                       sends + "checked; returns its cookie.", Place::Variant));
        functions_.push_back(documented(send_function(r, "", "0", params, parts, false),
                                        sends + "unchecked; returns its cookie.", Place::Send));
    }
}

void Emitter::reply_function(const Request &r) {
    functions_.push_back(
        {reply_type(r) + " *" + P_ + "_" + r.c_name + "_reply(wyr_connection_t *c, " +
             cookie_type(r) + " cookie, wyr_error_record_t **e)",
         "    return static_cast<" + reply_type(r) +
             " *>(wyr_wait_for_reply(c, cookie.sequence, e));\n",
         "Waits for the " + r.name + " reply to cookie and returns it; an error may be stored "
         "through e.",
         Place::Reply});
}

void Emitter::request_functions(const Request &r) {
    std::string stem = names::stem(ext_, r);
    if (r.value_list) {
        value_list_functions(r);
    } else {
        send_pair(r);
    }
    if (r.reply) {
        reply_function(r);
    }
    if (r.reply && r.reply->carries_fds) {
        reply_fds_function(r);
    }
    if (exists::request_sizeof(r)) {
        Record rec{stem, request_type(r), &r.layout, nullptr, false,
                   "the " + r.name + " request laid out"};
        if (exists::request_accessors(r)) {
            list_accessors(rec);
        }
        if (r.value_list) {
            value_list_request_sizeof(r);
        } else {
            std::vector<std::string> count_params;
            for (const List &l : r.layout.lists) {
                if (!l.count) {
                    count_params.push_back(l.name + "_len");
                }
            }
            record_sizeof(rec, count_params);
        }
    }
    if (exists::reply_accessors(r)) {
        Record rec{stem, reply_type(r), &r.reply->layout, nullptr, true,
                   "the " + r.name + " reply"};
        list_accessors(rec);
        if (exists::reply_sizeof(r)) {
            record_sizeof(rec, {});
        }
    }
}

// ------------------------------------------------------------------
// Descriptors

// The send: a request with a descriptor hands it to the core in a local
// one-element array beside the bytes; the library never closes it.
std::string Emitter::send_call(const Request &r, const std::string &flags) {
    if (!r.descriptor) {
        return "    wyr_ret.sequence = wyr_send_request(c, " + flags +
               ", &wyr_parts[2], &wyr_description);\n";
    }
    return "    int fds[1];\n    int fd_count = 0;\n    fds[fd_count++] = " +
           r.descriptor->name + ";\n    wyr_ret.sequence = wyr_send_request_with_fds(c, " +
           flags + ", &wyr_parts[2], &wyr_description, 1, fds);\n";
}

// The descriptors of a reply that carries them: the core finds them by
// the reply and its size, 32 + 4 x the length word.  The product is
// formed in 64 bits, so that for every length word the size is the
// reply's own and never stops short inside it.
void Emitter::reply_fds_function(const Request &r) {
    functions_.push_back(
        {"int *" + P_ + "_" + r.c_name + "_reply_fds(wyr_connection_t *c, " + reply_type(r) +
             " *reply)",
         "    uint64_t size = static_cast<uint64_t>(reply->length) * 4u + 32u;\n"
         "    return wyr_get_reply_fds(c, reply, size);\n",
         "Returns the descriptors that came with the " + r.name + " reply, as the core "
         "connection library's wyr_get_reply_fds gives them. This library frees and closes "
         "none of them: how long the array stays valid and who closes the descriptors is "
         "the core connection library's contract.",
         Place::Reply});
}

} // namespace wyrgen::emit_detail
