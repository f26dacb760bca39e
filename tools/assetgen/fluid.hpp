// General MIDI instruments from a SoundFont, played through FluidSynth: one instrument's notes at a
// time into a stereo buffer, with no reverb or chorus of its own (the song's own buses add those)
// and in the calling thread only, so that a render gives the same samples on every run.
#pragma once
#include <string>
#include <vector>

#include "synth.hpp"

namespace fluid {

struct Note {
    double start_s, len_s;
    int midi;
    float vel;  // 0..1
};

// Whether FluidSynth and a General MIDI SoundFont are at hand; the SoundFont's path, or "".
const std::string& soundfont();
bool available();

// Plays `notes` on General MIDI program `program` (0-based) into a stereo buffer of `frames` samples
// at synth::sample_rate. Returns false (and leaves `out` silent) when no SoundFont can be used.
bool render(int program, const std::vector<Note>& notes, size_t frames, synth::Stereo& out);

}  // namespace fluid
