// wyr-gen: description reader.
#pragma once

#include "model.h"

namespace wyrgen {

// A parsed, laid-out and checked description, with the built-in types
// that its fields refer to.
struct Model {
    Extension extension;
    std::vector<std::unique_ptr<Type>> builtins;
};

// Reads and checks one description; throws DescriptionError.
Model parse_description(const std::string &file);

// The same for a description held in memory; `file` names it in messages.
Model parse_description_text(const std::string &text, const std::string &file);

} // namespace wyrgen
