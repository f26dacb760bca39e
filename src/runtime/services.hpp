// Every service the engine receives at start; no global singletons, so a test builds a game in a line.
#pragma once

namespace rt {

class Renderer;
class Audio;
class Storage;
class DataFiles;
class System;
class Haptics;
class Ads;
class Trace;
class Assets;

struct Services {
    Renderer& gfx;
    Audio& audio;
    Storage& storage;
    DataFiles& data;
    System& system;
    Haptics& haptics;
    Ads& ads;
    Trace& trace;
    Assets& assets;
};

}  // namespace rt
