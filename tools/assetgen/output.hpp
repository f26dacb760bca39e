// Writing the data folder's files: whole files written to a temporary name and renamed into place,
// PNG images and Ogg Vorbis (or WAV) sounds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace out {

// Creates the folder and its parents; throws on failure.
void make_dirs(const std::string& dir);

// Writes the bytes to `path` (through a temporary file and a rename); throws on failure.
void write_file(const std::string& path, const std::string& bytes);

// RGBA, 8 bits per channel, rows top to bottom.
void write_png(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba);
// One grey channel (a coverage mask), 8 bits, rows top to bottom.
void write_grey_png(const std::string& path, int w, int h, const std::vector<uint8_t>& grey);

// Float samples in [-1, 1]; one or two channels (right may be empty for mono). Writes
// `stem`.ogg when Ogg Vorbis is available, else `stem`.wav; returns the path written. `quality` is
// the Vorbis encoder's (-0.1 to 1).
std::string write_sound(const std::string& stem, int rate, const std::vector<float>& left,
                        const std::vector<float>& right, uint32_t serial, float quality = 0.3f);

// Bytes written so far by this process (for the summary line).
uint64_t bytes_written();
int files_written();

}  // namespace out
