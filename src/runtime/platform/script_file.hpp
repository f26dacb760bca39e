// Reading an input script's text from a file or from standard input ("-").
#pragma once
#include <cstddef>
#include <string>

namespace rt {

// Far longer than any script a test or a player writes.
constexpr size_t max_script_bytes = 64u << 20;

// The text of the script at `input` into `text`; false with a message in `error` when it cannot be
// read or is longer than max_script_bytes. Only a regular file is read: a FIFO or a device
// (/dev/zero) would wait or read without end.
bool read_script_file(const std::string& input, std::string& text, std::string& error);

}  // namespace rt
