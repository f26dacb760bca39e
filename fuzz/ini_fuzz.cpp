// The INI reader on any text: it never fails, and what it writes back reads as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/storage/ini.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const rt::IniFile ini = rt::IniFile::parse(text);
    (void)ini.read_real("tes", "score1", 0);
    (void)ini.read_string("save1", "global.suara", "false");
    const std::string once = ini.serialize();
    // What the writer writes must read back as the same file.
    if (rt::IniFile::parse(once).serialize() != once) std::abort();
    return 0;
}
