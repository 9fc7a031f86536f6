// wyr-gen: turns one protocol description into one public header and one
// source file.  Usage: wyr-gen DESCRIPTION.toml --header OUT.h --source OUT.cpp
// [--fuzz OUT.cpp] [--manifest OUT], the last two writing the library's fuzz
// target and its manifest (the facts the build takes from the description;
// see emit_manifest.cpp).  A fuzz target is asked only of a library that has
// fuzz cases, as its manifest tells.
// A rejected description is reported as file:line:column: message, exit 1.
#include "emit.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

// Writes text to path through a temporary file beside it, renamed into
// place, so that a reader never sees half a file.  Returns what went
// wrong, or nothing; on a failure the temporary file is removed.
std::string write_file(const std::string &path, const std::string &text) {
    namespace fs = std::filesystem;
    fs::path target(path);
    std::error_code error;
    if (fs::is_directory(target, error)) {
        return "it is a directory";
    }
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), error);
        if (error) {
            return error.message();
        }
    }
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            fs::remove(temporary, error);
            return "cannot write " + temporary;
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return error.message();
    }
    return "";
}

} // namespace

int main(int argc, char **argv) {
    std::string input;
    std::string header;
    std::string source;
    std::string fuzz;
    std::string manifest;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--header" && i + 1 < argc) {
            header = argv[++i];
        } else if (arg == "--source" && i + 1 < argc) {
            source = argv[++i];
        } else if (arg == "--fuzz" && i + 1 < argc) {
            fuzz = argv[++i];
        } else if (arg == "--manifest" && i + 1 < argc) {
            manifest = argv[++i];
        } else if (input.empty() && arg.rfind("--", 0) != 0) {
            input = arg;
        } else {
            input.clear();
            break;
        }
    }
    if (input.empty()) {
        std::cerr << "usage: wyr-gen DESCRIPTION.toml [--header OUT.h] [--source OUT.cpp] [--fuzz OUT.cpp] [--manifest OUT]\n";
        return 2;
    }
    try {
        wyrgen::Model model = wyrgen::parse_description(input);
        // Everything is made before anything is written, so that a rejected
        // description leaves no file behind.
        wyrgen::Output output = wyrgen::emit_library(model.extension);
        std::string target;
        if (!fuzz.empty()) {
            target = wyrgen::emit_fuzz_target(model.extension);
            if (target.empty()) {
                std::cerr << input << ": no function of the library reads a record: no fuzz target\n";
                return 1;
            }
        }
        std::pair<const std::string &, std::string> outputs[] = {
            {header, output.header},
            {source, output.source},
            {fuzz, target},
            {manifest, wyrgen::emit_manifest(model.extension)},
        };
        for (const auto &[path, text] : outputs) {
            if (path.empty()) {
                continue;
            }
            std::string failure = write_file(path, text);
            if (!failure.empty()) {
                std::cerr << "wyr-gen: cannot write " << path << ": " << failure << "\n";
                return 1;
            }
        }
    } catch (const wyrgen::DescriptionError &e) {
        std::cerr << e.where.file << ":" << e.where.line << ":" << e.where.column << ": "
                  << e.what() << "\n";
        return 1;
    } catch (const std::exception &e) {
        std::cerr << input << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
