// The command line's reader on any arguments: one argument a line of the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    app::ParsedCommandLine parsed = app::parse_command_line(args);
    if (!parsed.ok() && parsed.error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
}
