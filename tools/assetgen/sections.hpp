// The song's form as section lines of its chart files: where each part of the score begins and
// ends, for practising a part on its own.
#pragma once
#include <string>

#include "music.hpp"

namespace chart {

// One INI section per part of the score, `[section_N]` with `name`, `start_ms` and `end_ms` in the
// music's time. Chart loaders read only `[instance_N]` sections, so these lines change no play.
std::string section_lines(const music::Score& score);

}  // namespace chart
