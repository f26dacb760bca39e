// The ads services as the game meets them: traced calls, answers one frame later, the status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/platform/ads.hpp"
#include "runtime/trace.hpp"

namespace {

// Collects every trace line in memory, so a test can compare the calls and answers a service
// writes. Tests move time by hand with set_frame.
struct AdsService : ::testing::Test {
    rt::Trace trace;
    std::vector<std::string> lines;
    void SetUp() override {
        // A sink alone makes the trace enabled, so no file is opened. It gets each line before the
        // newline is added, which is why the expected strings have none.
        trace.set_sink([this](const std::string& l) { lines.push_back(l); });
    }
    // at() and std::get throw when the field is missing or holds another type, so a malformed
    // answer fails the test instead of reading as a default.
    static std::string type_of(const rt::AsyncEvent& e) { return std::get<std::string>(e.fields.at("type")); }
    static bool loaded(const rt::AsyncEvent& e) { return std::get<bool>(e.fields.at("loaded")); }
};

TEST_F(AdsService, EveryCallIsTracedWithItsValue) {
    rt::HeadlessAds ads(trace);
    trace.set_frame(3);
    ads.init("unit-1");
    ads.banner_add("unit-1", 1);
    ads.banner_move(0, 12.5);
    ads.banner_remove();
    ads.interstitial_load();
    ads.interstitial_show();
    const std::vector<std::string> want = {
        R"({"f":3,"ev":"ads","op":"init","value":"unit-1"})",
        R"({"f":3,"ev":"ads","op":"banner-add","value":"unit-1"})",
        R"({"f":3,"ev":"ads","op":"banner-move","value":"0,12.5"})",
        R"({"f":3,"ev":"ads","op":"banner-remove"})",
        R"({"f":3,"ev":"ads","op":"interstitial-load"})",
        R"({"f":3,"ev":"ads","op":"interstitial-show"})",
    };
    // Comparing the whole vector also catches an extra line or a changed order.
    EXPECT_EQ(lines, want);
}

TEST_F(AdsService, ALoadIsAnsweredInALaterFrameAndTheInterstitialIsReadyUntilShown) {
    rt::HeadlessAds ads(trace);
    trace.set_frame(5);
    ads.interstitial_load();
    // The frame is still 5, so the answer must stay queued and this early take must not lose it.
    EXPECT_TRUE(ads.take_notifications().empty()) << "answered in the frame that asked";
    EXPECT_NE(ads.interstitial_status(), "Ready");

    trace.set_frame(6);
    // Drops the line of the load request, leaving only what taking the answer writes.
    lines.clear();
    std::vector<rt::AsyncEvent> got = ads.take_notifications();
    // Stops the test here on a wrong count, since got[0] would be out of range on an empty vector.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(type_of(got[0]), "interstitial_load");
    EXPECT_TRUE(loaded(got[0]));
    EXPECT_EQ(lines, std::vector<std::string>{R"({"f":6,"ev":"ads","op":"notify","value":"interstitial_load true"})"});
    EXPECT_EQ(ads.interstitial_status(), "Ready");
    EXPECT_TRUE(ads.take_notifications().empty()) << "each answer is delivered once";

    ads.interstitial_show();
    EXPECT_NE(ads.interstitial_status(), "Ready");
}

TEST_F(AdsService, FailingLoadsAnswerFalseAndLeaveNothingReady) {
    rt::HeadlessAds ads(trace);
    ads.set_loads_succeed(false);
    trace.set_frame(1);
    ads.banner_add("b", 1);
    ads.interstitial_load();
    // The outcome is fixed when a load is asked for, not when its answer is taken: both loads of
    // frame 1 still answer false in frame 2.
    ads.set_loads_succeed(true);  // changes later loads only
    trace.set_frame(2);
    std::vector<rt::AsyncEvent> got = ads.take_notifications();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(type_of(got[0]), "banner_load");
    EXPECT_FALSE(loaded(got[0]));
    // A failed banner has no size to report, so the field is absent rather than zero.
    EXPECT_EQ(got[0].fields.count("width"), 0u);
    EXPECT_EQ(type_of(got[1]), "interstitial_load");
    EXPECT_FALSE(loaded(got[1]));
    EXPECT_NE(ads.interstitial_status(), "Ready");
    EXPECT_EQ(lines.back(), R"({"f":2,"ev":"ads","op":"notify","value":"interstitial_load false"})");
}

TEST_F(AdsService, TheLocalServiceShowsWhatItLoadedUntilTheGameClosesIt) {
    rt::LocalAds ads(trace, {"font4", "font_menu"});
    trace.set_frame(0);
    ads.init("b");
    ads.banner_add("b", 1);
    EXPECT_FALSE(ads.banner_visible()) << "shown once loaded";
    // A show that comes before any load is not remembered: the load below makes the interstitial
    // ready, and only a second show puts it on screen.
    ads.interstitial_show();
    EXPECT_FALSE(ads.interstitial_showing()) << "nothing loaded to show";
    ads.interstitial_load();

    trace.set_frame(1);
    std::vector<rt::AsyncEvent> got = ads.take_notifications();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(type_of(got[0]), "banner_load");
    EXPECT_TRUE(loaded(got[0]));
    EXPECT_DOUBLE_EQ(std::get<double>(got[0].fields.at("width")), rt::QueuedAds::banner_width_px);
    EXPECT_TRUE(ads.banner_visible());
    ads.banner_move(0, 0);
    EXPECT_DOUBLE_EQ(ads.banner_x(), 0);

    ads.interstitial_show();
    EXPECT_TRUE(ads.interstitial_showing());
    // Showing uses up the loaded interstitial at once, even while it is still on screen.
    EXPECT_NE(ads.interstitial_status(), "Ready");
    ads.close_interstitial();
    EXPECT_FALSE(ads.interstitial_showing());

    ads.banner_remove();
    EXPECT_FALSE(ads.banner_visible());
}

// The desktop's and the browser's default: no ad provider. Every load is answered with a failure,
// the calls are still traced, and nothing is ever ready to show.
TEST_F(AdsService, WithoutAProviderEveryLoadFailsQuietly) {
    rt::NoAds ads(trace);
    trace.set_frame(0);
    ads.init("b");
    ads.banner_add("b", 1);
    ads.interstitial_load();
    trace.set_frame(1);
    std::vector<rt::AsyncEvent> got = ads.take_notifications();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(loaded(got[0]));
    EXPECT_FALSE(loaded(got[1]));
    EXPECT_NE(ads.interstitial_status(), "Ready");
    ads.interstitial_show();
    EXPECT_EQ(lines.back(), R"({"f":1,"ev":"ads","op":"interstitial-show"})");
    // Three calls in frame 0, two failed answers in frame 1 and the show make six.
    EXPECT_EQ(lines.size(), 6u);
}

TEST_F(AdsService, ABannerRemovedWhileLoadingStaysOff) {
    rt::LocalAds ads(trace, {"font4", "font_menu"});
    trace.set_frame(0);
    ads.banner_add("b", 1);
    ads.banner_remove();
    trace.set_frame(1);
    // Removing the banner does not cancel its answer: the game still gets one, but a late load
    // must not bring the banner back.
    EXPECT_EQ(ads.take_notifications().size(), 1u);
    EXPECT_FALSE(ads.banner_visible());
}

}  // namespace
