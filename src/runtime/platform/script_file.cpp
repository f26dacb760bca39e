// An input script's text.
#include "runtime/platform/script_file.hpp"

#include <iostream>

#include "runtime/storage/storage.hpp"

namespace rt {

// Loads a script whole into memory, from standard input in 64 KB blocks or through read_file, and
// stops both at the same size limit. The final short block makes read() fail while gcount() is
// still positive, so the loop tests both.
bool read_script_file(const std::string& input, std::string& text, std::string& error) {
    const std::string too_long = "--input: the script is longer than " + std::to_string(max_script_bytes >> 20) + " MB";
    if (input == "-") {
        char block[65536];
        while (std::cin.read(block, sizeof block) || std::cin.gcount() > 0) {
            // Tested before appending, so the limit holds within one block.
            if (text.size() + static_cast<size_t>(std::cin.gcount()) > max_script_bytes) {
                error = too_long;
                return false;
            }
            text.append(block, static_cast<size_t>(std::cin.gcount()));
        }
        return true;
    }
    ReadResult file = read_file(input, max_script_bytes);
    if (file.status != ReadStatus::ok) {
        // read_file tells an oversized file only by its message's opening words.
        error = file.error.rfind("larger than", 0) == 0 ? too_long : "--input: cannot read '" + input + "': " + file.error;
        return false;
    }
    text = std::move(file.text);
    return true;
}

}  // namespace rt
