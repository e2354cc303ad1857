// utf8_command_line.h -- a program's command line read as UTF-8 and parsed by CLI11.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "platform/os/console.h"

// UTF-8 throughout: file names from the command line (or dropped from Explorer) arrive
// whole, and the messages that name them show right on a console. Throws what
// CLI::App::parse throws.
inline void parseUtf8CommandLine(CLI::App& app, int argc, char** argv) {
    showUtf8OnConsole();
    std::vector<std::string> arguments = programArguments(argc, argv);
    std::vector<char*> pointers;
    pointers.reserve(arguments.size());
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    app.parse(static_cast<int>(pointers.size()), pointers.data());
}
