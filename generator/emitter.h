// wyr-gen: the Emitter that every emit*.cpp file adds its family to.
//
// Private to the emitters: the Function each emitter returns, the Record a
// set of accessors reads, and the one Emitter class whose members are
// defined in the file of their family (see the top of emit.cpp).
#pragma once

#include "emit.h"

#include "header.h"

#include <sstream>

namespace wyrgen::emit_detail {

struct Function {
    std::string signature; // "int wyr_x_sizeof(const void *buffer)"
    std::string body;      // statements, each line indented by 4
    std::string doc;       // one line for the header: what it returns
    Place place = Place::Accessor;
    std::string tag;       // its header group; in_group fills it when empty

    Function(std::string signature_, std::string body_, std::string doc_ = "",
             Place place_ = Place::Accessor, std::string tag_ = "")
        : signature(std::move(signature_)), body(std::move(body_)), doc(std::move(doc_)),
          place(place_), tag(std::move(tag_)) {}
};

// A function of a family that shares its frame with others, given its doc
// and place.
inline Function documented(Function f, std::string doc, Place place) {
    f.doc = std::move(doc);
    f.place = place;
    return f;
}

inline std::string str(uint32_t v) { return std::to_string(v); }

// The record a set of accessors reads: a reply, a request laid out in
// memory or a variable-size wire type.
struct Record {
    std::string prefix; // accessor names start with it: wyr_xfixes_get_cursor_image
    std::string c_type; // the record's C type
    const Layout *layout;
    const Field *counted_by = nullptr; // an event's field counting the whole record
    bool reply = false; // a reply: its walks stop at 32 + 4 x its length word
    std::string what;   // for the header: "the FetchRegion reply"
};

class Emitter {
public:
    explicit Emitter(const Extension &ext) : ext_(ext), P_("wyr_" + ext.prefix) {}

    Output run();

private:
    // emit.cpp: the groups, and the records handed to them.
    template <class Emit> void in_group(const std::string &tag, Emit &&emit);
    static std::string follows(const Layout &layout, bool value_list);
    void declared(const std::string &doc);

    // The C names of the records.
    std::string request_type(const Request &r) const { return names::request_type(ext_, r); }
    std::string reply_type(const Request &r) const { return names::reply_type(ext_, r); }
    std::string cookie_type(const Request &r) const {
        return r.reply ? names::stem(ext_, r) + "_cookie_t" : "wyr_no_reply_cookie_t";
    }
    std::string value_list_type(const Request &r) const {
        return names::value_list_type(ext_, r);
    }
    std::string event_type(const Event &ev) const { return names::event_type(ext_, ev); }
    static std::string pointer_type(const Type &element) { return element.c_name + " *"; }

    // emit_declarations.cpp: the typedefs and the static_asserts that pin them.
    void struct_of(const std::string &c_type, const Layout &layout, bool declare);
    void iterator_struct(const std::string &name, const std::string &element);
    void declare_type(const Type &t);
    void declare_request(const Request &r);

    // emit_iterators.cpp: a wire type's functions, _next and _end.
    void type_functions(const Type &t);
    void fixed_next(const Type &t);
    void fixed_end(const Type &t);
    void variable_next(const Type &t);
    void variable_end(const Type &t);

    // emit_lists.cpp: counts, list accessors and a record's _sizeof.
    static std::string count_expression(const Record &rec, const List &l);
    static std::string count_over(const Count &count, const std::string &access);
    static uint32_t follow_mask(const Type &element);
    std::string start_of(const Record &rec, size_t index) const;
    void list_accessors(const Record &rec);
    void record_sizeof(const Record &rec, const std::vector<std::string> &count_params);

    // emit_requests.cpp: the request frame, the send pair, the reply, and
    // the descriptors sent with a request or received with a reply.
    static uint32_t part_count(const Request &r);
    static std::string parameters(const Request &r, const std::string &value_list_param);
    static std::string store_fields(const Request &r);
    Function send_function(const Request &r, const std::string &suffix, const std::string &flags,
                           const std::string &params, const std::string &parts,
                           bool releases_buffer) const;
    static std::string list_parts(const Request &r);
    void send_pair(const Request &r);
    void reply_function(const Request &r);
    void request_functions(const Request &r);
    static std::string send_call(const Request &r, const std::string &flags);
    void reply_fds_function(const Request &r);

    // emit_events.cpp: an event record's lists and _sizeof.
    static std::string record_count(const Record &rec, const List &l);
    void event_functions(const Event &ev);

    // emit_value_lists.cpp: a request's value list and its sends.
    std::string member_table(const Request &r) const;
    void value_list_functions(const Request &r);
    void value_list_request_sizeof(const Request &r);

    const Extension &ext_;
    std::string P_;
    Header header_;
    std::string current_; // the header group being emitted
    std::ostringstream types_;
    std::ostringstream asserts_;
    std::vector<Function> functions_;
};

} // namespace wyrgen::emit_detail
