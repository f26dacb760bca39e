// Every service in its headless form, owned in one place: what tests, benchmarks and tools need
// to build a game in a line.
#pragma once
#include <memory>
#include <string>

#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/platform/ads.hpp"
#include "runtime/platform/platform.hpp"
#include "runtime/services.hpp"
#include "runtime/storage/storage.hpp"
#include "runtime/trace.hpp"

namespace rt {

struct HeadlessKit {
    // `renderer` null: a null renderer. `ads`: the scripted service by default; another one
    // (`ad_fonts` for the drawn stand-in) still answers loads as the script's `ads ok|fail` says.
    HeadlessKit(std::string data_dir, std::string storage_dir, std::unique_ptr<Renderer> renderer = nullptr,
                OsKind os = OsKind::desktop, AdsProvider ads = AdsProvider::scripted,
                const LocalAds::Fonts& ad_fonts = {});

    Trace trace;
    Assets assets;
    std::unique_ptr<Renderer> gfx;
    std::unique_ptr<Audio> audio;
    Storage storage;
    DataFiles data;
    HeadlessSystem system;
    HeadlessHaptics haptics;
    std::unique_ptr<QueuedAds> ads_service;
    QueuedAds& ads;

    Services services();
};

}  // namespace rt
