// wyr-gen: turns one protocol description into one public header and one
// source file.  Usage: wyr-gen DESCRIPTION.toml --header OUT.h --source OUT.cpp
// [--fuzz OUT.cpp], the last writing the library's fuzz target.
// A rejected description is reported as file:line:column: message, exit 1.
#include "emit.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

bool write_file(const std::string &path, const std::string &text) {
    std::filesystem::path target(path);
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path());
    }
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            return false;
        }
    }
    std::filesystem::rename(temporary, target);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    std::string input;
    std::string header;
    std::string source;
    std::string fuzz;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--header" && i + 1 < argc) {
            header = argv[++i];
        } else if (arg == "--source" && i + 1 < argc) {
            source = argv[++i];
        } else if (arg == "--fuzz" && i + 1 < argc) {
            fuzz = argv[++i];
        } else if (input.empty() && arg.rfind("--", 0) != 0) {
            input = arg;
        } else {
            input.clear();
            break;
        }
    }
    if (input.empty()) {
        std::cerr << "usage: wyr-gen DESCRIPTION.toml [--header OUT.h] [--source OUT.cpp] [--fuzz OUT.cpp]\n";
        return 2;
    }
    try {
        wyrgen::Model model = wyrgen::parse_description(input);
        wyrgen::Output output = wyrgen::emit_library(model.extension);
        if ((!header.empty() && !write_file(header, output.header)) ||
            (!source.empty() && !write_file(source, output.source)) ||
            (!fuzz.empty() && !write_file(fuzz, wyrgen::emit_fuzz_target(model.extension)))) {
            std::cerr << "wyr-gen: cannot write the output files\n";
            return 1;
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
