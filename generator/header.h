// wyr-gen: the public header's layout and its documentation.
//
// The header is a sequence of groups: one per wire type of the description,
// then one per request, each under a doc comment of the description's words
// (a type's doc, or a request's doc with its reply's and its lists' docs).
// A group holds its records (a type's typedef and iterator; a request's
// record, value-list record, cookie and reply record), then its functions.
// Every record and function carries a one-line doc of its own; the rules
// that hold for all of them are said once, at the top of the header.
//
// The emitters (emit*.cpp) know nothing of this layout: they hand each
// declaration to the Header with the tag of its group and its one-line
// doc, and the Header places it.  Functions of a group are ordered by
// their Place, and within one Place in the order they were handed in.
#pragma once

#include "model.h"

#include <string>
#include <vector>

namespace wyrgen {

// Where a function stands within its group.
enum class Place {
    Send,      // the plain send function
    Variant,   // _checked or _unchecked
    Aux,       // _aux
    AuxVariant,// _aux_checked
    Reply,     // _reply
    Accessor,  // list pointers, lengths, ends and iterators; a type's _next and _end
    Size,      // _sizeof of a record
    ValueList, // _value_list, _value_list_serialize, _value_list_unpack, _value_list_sizeof
};

// The tags of the groups that open_groups opens.
std::string type_tag(const Type &t);
std::string request_tag(const Request &r);
std::string event_tag(const Event &ev);

class Header {
public:
    // Opens a group under a title and the paragraphs of its doc comment;
    // groups stand in the order they are opened.
    void open(const std::string &tag, std::string title, std::vector<std::string> paragraphs);

    // A record declaration (a typedef, ending in ';' and a newline) of a group.
    void record(const std::string &tag, std::string doc, std::string text);

    // A function prototype (without ';') of a group.  Every function needs a
    // one-line doc that says what it returns; an unknown tag or an empty doc
    // is a fault of the generator and throws std::logic_error.
    void function(const std::string &tag, std::string doc, Place place, std::string signature);

    // The whole header of the extension.
    std::string write(const Extension &ext) const;

private:
    struct Entry {
        std::string doc;
        std::string text;
        Place place = Place::Accessor;
    };
    struct Group {
        std::string tag;
        std::string title;
        std::vector<std::string> paragraphs;
        std::vector<Entry> records;
        std::vector<Entry> functions;
    };
    Group &group(const std::string &tag, const std::string &what);

    std::vector<Group> groups_;
};

// Opens one group per wire type, then one per request, then one per event
// record, in description
// order, under the docs of the description.
void open_groups(Header &header, const Extension &ext);

} // namespace wyrgen
