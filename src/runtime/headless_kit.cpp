// The headless services, wired together.
#include "runtime/headless_kit.hpp"

namespace rt {

// Builds the services around one trace and falls back to a null renderer. Members initialise in
// the header's order, so trace must stay declared before the services that take it, and
// ads_service before ads.
HeadlessKit::HeadlessKit(std::string data_dir, std::string storage_dir, std::unique_ptr<Renderer> renderer,
                         OsKind os, AdsProvider ads_provider, const LocalAds::Fonts& ad_fonts)
    : gfx(renderer ? std::move(renderer) : make_null_renderer()),
      storage(std::move(storage_dir), &trace),
      data(data_dir),
      system(trace, os),
      haptics(trace),
      ads_service(make_ads(ads_provider, trace, ad_fonts)),
      ads(*ads_service) {
    // Moved only now, since data was built from it above.
    assets.data_dir = std::move(data_dir);
    audio = make_recording_audio(trace, assets);
}

Services HeadlessKit::services() {
    return Services{*gfx, *audio, storage, data, system, haptics, ads, trace, assets};
}

}  // namespace rt
