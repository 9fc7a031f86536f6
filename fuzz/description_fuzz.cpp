// libFuzzer target of the description reader: any text is either rejected
// with a place and a message, or read, laid out and emitted in full.  Any
// other way out (another exception, a crash, a sanitizer report) is a fault.
#include "emit.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    try {
        wyrgen::Model model = wyrgen::parse_description_text(text, "fuzz.toml");
        wyrgen::Output output = wyrgen::emit_library(model.extension);
        // A fuzz target exists exactly for a library with fuzz cases.
        std::string fuzz = wyrgen::emit_fuzz_target(model.extension);
        bool cases = !wyrgen::fuzz_cases(model.extension).empty();
        std::string manifest = wyrgen::emit_manifest(model.extension);
        if (output.header.empty() || output.source.empty() || fuzz.empty() == cases ||
            manifest.empty()) {
            abort();
        }
    } catch (const wyrgen::DescriptionError &e) {
        if (e.where.line <= 0 || e.where.column <= 0 || e.where.file != "fuzz.toml") {
            abort();
        }
    }
    return 0;
}
