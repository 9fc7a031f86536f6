// wyr-gen: the manifest of one description, the facts that the build and
// the scripts take from the generator instead of reading the description:
//
//   # comment lines start with '#'
//   prefix xvmc                       C names wyr_xvmc_..., header wyr/xvmc.h
//   name xvmc                         from the deliverable: libwyr-xvmc, wyr-xvmc.pc, wyr::xvmc
//   soversion 0                       from the deliverable: libwyr-xvmc.so.0
//   wire_name XVideo-MotionCompensation
//   uses xv                           one line per library a client needs beside this one
//   fuzz_case 0x1f2e reply_of_x 0     one line per fuzz case, in the target's order: its
//                                     key, its name, and for a list of fixed-size records
//                                     their size (0 otherwise)
//
// One fact a line, the key first and a single space before the value, so
// that a line splits at its first space; no value holds a line break.
#include "emit.h"

#include <sstream>

namespace wyrgen {

std::string emit_manifest(const Extension &ext) {
    // The deliverable reads wyr-<name>-<N>, as the reader checked.
    std::string rest = ext.deliverable.substr(4);
    size_t dash = rest.rfind('-');
    std::ostringstream m;
    m << "# wyr-gen manifest of src/" << ext.prefix << "/" << ext.prefix << ".toml\n"
      << "prefix " << ext.prefix << "\n"
      << "name " << rest.substr(0, dash) << "\n"
      << "soversion " << rest.substr(dash + 1) << "\n"
      << "wire_name " << ext.wire_name << "\n";
    for (const std::string &used : ext.uses) {
        m << "uses " << used << "\n";
    }
    for (const FuzzCase &k : fuzz_cases(ext)) {
        m << "fuzz_case " << k.key_text() << " " << k.name << " " << k.element << "\n";
    }
    return m.str();
}

} // namespace wyrgen
