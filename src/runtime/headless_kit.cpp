// The headless services, wired together.
#include "runtime/headless_kit.hpp"

namespace rt {

HeadlessKit::HeadlessKit(std::string data_dir, std::string storage_dir, std::unique_ptr<Renderer> renderer,
                         OsKind os, std::optional<LocalAds::Fonts> local_ads)
    : gfx(renderer ? std::move(renderer) : make_null_renderer()),
      storage(std::move(storage_dir), &trace),
      data(data_dir),
      system(trace, os),
      haptics(trace),
      ads_service(local_ads ? std::unique_ptr<QueuedAds>(std::make_unique<LocalAds>(trace, *local_ads))
                            : std::make_unique<HeadlessAds>(trace)),
      ads(*ads_service) {
    assets.data_dir = std::move(data_dir);
    audio = make_recording_audio(trace, assets);
}

Services HeadlessKit::services() {
    return Services{*gfx, *audio, storage, data, system, haptics, ads, trace, assets};
}

}  // namespace rt
