// Pausing a song, the pause menu's five actions, and the share links and buttons.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/core/song_table.hpp"
#include "game/songflow/songflow.hpp"
#include "songflow_support.hpp"

namespace {

using songflow_test::lines_with_all;
using songflow_test::play_frame;
using songflow_test::SongRoom;
using songflow_test::sound_line;

// Drives a simulated song room into its pause and out again through the menu's actions, and judges
// the result by the instances in the world, the fields of the game state and the lines of the
// trace. The usual path is to build a SongRoom, run it past play_frame, pause it by key or by the
// system, then send a key or a touch. Trace lines add up over a room's life, so a count is a total
// and a later check must allow for earlier lines. song_sound_lines sums one operation over the
// song's sounds, which does not tell which sound gave a line.
int song_sound_lines(SongRoom& room, const std::string& op) {
    int n = 0;
    for (const char* sound : game::song_sounds) n += room.lines({sound_line(op, sound)});
    return n;
}

enum class Way { backspace, escape, system };

// Leaves no key held: the two key ways press and release, so the release is also part of what the
// pause must survive, while the system way involves no key at all.
void pause_by(SongRoom& room, Way way) {
    if (way == Way::system) {
        room.system_pause();
        return;
    }
    const int key = way == Way::backspace ? rt::key::backspace : rt::key::escape;
    room.press(key);
    room.release(key);
}

TEST(SongflowPause, BackKeyEscapeAndTheSystemAllPause) {
    struct Case {
        const char* what;
        Way way;
        bool shows_ad;
        // Has a default so that the desktop rows can leave it out; the phone rows name Android.
        rt::OsKind os = rt::OsKind::desktop;
    };
    const Case cases[] = {{"Backspace", Way::backspace, true},
                          {"Backspace, the phone's back key", Way::backspace, true, rt::OsKind::android},
                          {"Escape, the desktop's back key", Way::escape, true},
                          {"the system", Way::system, false},
                          {"the system on a phone", Way::system, false, rt::OsKind::android}};
    for (const Case& c : cases) {
        // A fresh room for each case, since the counts below are totals and a second pause in the
        // same room would add to them.
        SongRoom room("room_halvik", "", c.os);
        room.run_through(play_frame + 10);
        // Fatal on failure, because the next line reads through this pointer.
        ASSERT_EQ(room.world().first("tombol_back") != nullptr, true);
        // The id is taken before the pause so that it can be compared afterwards: tombol_back has
        // to become tombol_pause in place, not be destroyed and replaced by a new instance.
        const rt::InstanceId watcher = room.world().first("tombol_back")->id;
        pause_by(room, c.way);
        // This field is the pause flag, 1 while paused and 0 while playing. SongId::jalan, used
        // further down, is a song and has nothing to do with it.
        EXPECT_EQ(room.state().jalan, 1) << c.what;
        ASSERT_NE(room.world().first("tombol_pause"), nullptr) << c.what;
        EXPECT_EQ(room.world().first("tombol_pause")->id, watcher) << c.what << ": the same instance turns";
        EXPECT_EQ(room.count("tombol_back"), 0) << c.what;
        EXPECT_EQ(room.count("obj_pause"), 1) << c.what;
        EXPECT_EQ(room.count("back_pause"), 1) << c.what;
        EXPECT_EQ(room.count("control_tombol"), 0) << c.what;
        EXPECT_EQ(song_sound_lines(room, "pause"), 11) << c.what;
        // The 11 pause lines belong to the song's own sounds; bg_sound must not be paused with
        // them.
        EXPECT_EQ(room.lines({sound_line("pause", "bg_sound")}), 0) << c.what;
        // A pause by key shows an interstitial, a pause by the system must not, on the desktop and
        // on a phone alike.
        EXPECT_EQ(room.lines({"\"op\":\"interstitial-show\""}), c.shows_ad ? 1 : 0) << c.what;
    }
}

// The key table depends on the platform: Escape pauses on the desktop, as the case above shows,
// but on Android it must leave the game playing.
TEST(SongflowPause, EscapeIsNoBackKeyOnAPhone) {
    SongRoom room("room_halvik", "", rt::OsKind::android);
    room.run_through(play_frame + 10);
    room.press_and_release(rt::key::escape);
    EXPECT_EQ(room.count("tombol_back"), 1);
    EXPECT_EQ(room.state().jalan, 0);
}

TEST(SongflowPause, HighwayAndOffsetHoldStillWhilePaused) {
    SongRoom room;
    room.run_through(play_frame + 10);
    // The pause acts on the press, so x can be read straight away with the key still down. The
    // menu's actions, by contrast, wait for the release.
    room.press(rt::key::backspace);
    const double x = room.world().first("object46")->x;
    room.run_through(room.now() + 30);
    // The resume test measures a step of 2 per frame, so a highway that kept moving would be about
    // 60 away after these 30 frames.
    EXPECT_DOUBLE_EQ(room.world().first("object46")->x, x);
}

TEST(SongflowPause, BackKeyDoesNothingWhilePaused) {
    SongRoom room;
    room.play_and_pause();
    // Taken after the first pause, as a baseline: the three key presses and the system pause that
    // follow must add nothing to it.
    const int pauses = song_sound_lines(room, "pause");
    for (int i = 0; i < 3; ++i) room.press_and_release(rt::key::backspace);
    // The system can report a pause while the game is already paused; that must not build a second
    // menu either.
    room.system_pause();
    EXPECT_EQ(song_sound_lines(room, "pause"), pauses);
    EXPECT_EQ(room.count("tombol_pause"), 1);
    EXPECT_EQ(room.count("obj_pause"), 1);
    EXPECT_EQ(room.count("back_pause"), 1);
    EXPECT_EQ(room.state().jalan, 1);
}

TEST(SongflowPause, PauseMenuKeysDoNothingWhilePlaying) {
    SongRoom room;
    room.run_through(play_frame + 10);
    for (int key : {rt::key::Z, rt::key::X, rt::key::C, rt::key::Y, rt::key::T}) room.press_and_release(key);
    EXPECT_EQ(room.fx->room(), "room_halvik");
    // 0 means that the room has not been started again since the run began; a restart would put
    // its own frame number here.
    EXPECT_EQ(songflow_test::room_started(*room.fx), 0);
    EXPECT_EQ(room.count("tombol_back"), 1);
    EXPECT_EQ(room.count("control_tombol"), 1);
    EXPECT_EQ(room.state().jalan, 0);
    EXPECT_EQ(room.lines({"\"ev\":\"url\""}), 0);
    EXPECT_EQ(room.lines({sound_line("play", "button_sound")}), 0);
    // Neither count can be below zero, so a sum of 0 proves both are 0.
    EXPECT_EQ(song_sound_lines(room, "resume") + song_sound_lines(room, "stop"), 0);
}

TEST(SongflowPause, HomeLeavesForTheSongListInSilence) {
    SongRoom room;
    room.play_and_pause();
    // Checked before leaving, since the later check that 3D mode is off would prove nothing if it
    // had been off all along.
    ASSERT_TRUE(room.fx->renderer->in_3d());  // the camera's 3D mode
    room.press(rt::key::Z);
    EXPECT_EQ(room.fx->room(), "room_halvik");  // the action comes with the release
    room.release(rt::key::Z);
    EXPECT_EQ(room.fx->room(), "list_lagu");
    EXPECT_FALSE(room.fx->renderer->in_3d());
    EXPECT_EQ(room.state().jalan, 0);
    EXPECT_EQ(song_sound_lines(room, "stop"), 11);
    // Home is silent, unlike restart, which plays button_sound once.
    EXPECT_EQ(room.lines({sound_line("play", "button_sound")}), 0);
}

TEST(SongflowPause, RestartPlaysTheButtonSoundAndStartsTheSongAfresh) {
    SongRoom room;
    room.run_through(play_frame + 50);
    // Planted values, so that the zeros expected after the restart show a real reset and not
    // figures that were zero anyway.
    room.state().dapat = 7;
    room.state().song(game::SongId::jalan).score = 490;
    room.press(rt::key::backspace);
    room.release(rt::key::backspace);
    room.press(rt::key::X);
    room.release(rt::key::X);
    // The release runs one frame and now() has already moved past it, so the frame in which the
    // room started again is one back.
    const long restarted = room.now() - 1;
    EXPECT_EQ(songflow_test::room_started(*room.fx), restarted);
    EXPECT_EQ(room.fx->room(), "room_halvik");
    EXPECT_EQ(room.lines({sound_line("play", "button_sound")}), 1);
    EXPECT_EQ(song_sound_lines(room, "stop"), 11);
    EXPECT_EQ(room.state().jalan, 0);
    EXPECT_EQ(room.state().dapat, 0);
    EXPECT_EQ(room.state().song(game::SongId::jalan).score, 0);
    EXPECT_EQ(room.state().song(game::SongId::jalan).active, 1);
    // Exactly one of each: the new start has to create them again without keeping those of the run
    // before.
    EXPECT_EQ(room.count("control_diujung_jalan"), 1);
    EXPECT_EQ(room.count("obj_hitam"), 1);
}

// Uses a room other than the default room_halvik, so a restart that went to a fixed room would
// fail here.
TEST(SongflowPause, RestartFindsTheActiveSongsRoom) {
    SongRoom room("room_ini_cinta");
    room.play_and_pause();
    room.press_and_release(rt::key::X);
    EXPECT_EQ(room.fx->room(), "room_ini_cinta");
    EXPECT_EQ(songflow_test::room_started(*room.fx), room.now() - 1);
}

TEST(SongflowPause, ResumeGoesOnWhereTheSongStopped) {
    SongRoom room;
    room.play_and_pause();
    const double x = room.world().first("object46")->x;
    room.press(rt::key::C);
    room.release(rt::key::C);
    EXPECT_EQ(room.state().jalan, 0);
    EXPECT_EQ(song_sound_lines(room, "resume"), 11);
    // One sum covers all three parts of the pause menu; a single one left behind makes it
    // non-zero.
    EXPECT_EQ(room.count("obj_pause") + room.count("back_pause") + room.count("tombol_pause"), 0);
    EXPECT_EQ(room.count("tombol_back"), 1);
    EXPECT_EQ(room.count("control_tombol"), 1);
    EXPECT_DOUBLE_EQ(room.world().first("object46")->x, x + 2);  // moving again in the frame of the resume
    EXPECT_EQ(room.lines({sound_line("play", "button_sound")}), 0);

    // And it can be paused again, with lanes working in between.
    room.press(rt::key::A);
    // Pausing removed control_tombol, so a lane that answers again shows that resuming brought
    // back working input and not just the instances.
    EXPECT_EQ(room.count("obj_tab_green2"), 1);
    room.release(rt::key::A);
    room.press(rt::key::backspace);
    EXPECT_EQ(room.count("tombol_pause"), 1);
}

TEST(SongflowPause, ShareKeysOpenTheLinksOnlyWithANetwork) {
    SongRoom room;
    room.play_and_pause();
    room.press_and_release(rt::key::Y);
    room.press_and_release(rt::key::T);
    const game::BuildSettings& s = room.fx->game.settings;
    // The trace keeps the order of events, so the first line belongs to Y, the share page, and the
    // second to T, the tweet page.
    auto urls = lines_with_all(*room.fx, {"\"ev\":\"url\""});
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_NE(urls[0].find(game::songflow::share_page_link(s)), std::string::npos) << urls[0];
    EXPECT_NE(urls[1].find(game::songflow::tweet_page_link(s)), std::string::npos) << urls[1];
    EXPECT_EQ(room.count("tombol_pause"), 1);  // still paused

    room.fx->kit->system.set_network(false);
    room.press_and_release(rt::key::Y);
    room.press_and_release(rt::key::T);
    // Still the 2 lines from before the network went off. In the pause menu the offline keys do
    // nothing visible or audible, whereas the buttons on the results screen play a sound and show
    // a message.
    EXPECT_EQ(room.lines({"\"ev\":\"url\""}), 2);
    EXPECT_EQ(room.lines({"\"ev\":\"message\""}), 0);
    EXPECT_EQ(room.lines({sound_line("play", "pemberitahuan")}), 0);
}

TEST(SongflowPause, PauseMenuDrawsItsButtonsAndTheShareIconsOnlyWithANetwork) {
    SongRoom room;
    room.play_and_pause();
    // Matches name, position and first subimage exactly, so a button drawn a little off its place
    // counts as not drawn.
    auto drawn = [&room](const std::string& sprite, double x, double y) {
        for (const auto& s : room.fx->renderer->sprites)
            if (s.name == sprite && s.x == x && s.y == y && s.subimage == 0) return true;
        return false;
    };
    room.frame();
    EXPECT_TRUE(drawn("sprite27", 150, 240));
    EXPECT_TRUE(drawn("sprite29", 325, 240));
    EXPECT_TRUE(drawn("sprite28", 500, 240));
    EXPECT_TRUE(drawn("spr_facebook", 150, 370));
    EXPECT_TRUE(drawn("spr_twitter", 500, 370));
    bool panel = false;
    for (const auto& b : room.fx->renderer->backgrounds) panel = panel || (b.name == "pause_back" && b.x == 0 && b.y == 0);
    EXPECT_TRUE(panel);

    room.fx->kit->system.set_network(false);
    room.frame();
    // The menu itself must stay when the network goes; only the two share icons disappear.
    EXPECT_TRUE(drawn("sprite28", 500, 240));
    EXPECT_FALSE(drawn("spr_facebook", 150, 370));
    EXPECT_FALSE(drawn("spr_twitter", 500, 370));

    // Turning the network back on during the same pause shows that it is looked up as the menu is
    // drawn, not once when the pause begins.
    room.fx->kit->system.set_network(true);
    room.frame();
    EXPECT_TRUE(drawn("spr_twitter", 500, 370));
}

TEST(SongflowPause, ShareLinksAreBuiltFromTheSettings) {
    game::BuildSettings s;
    s.store_page = "https://apps.example.org/store/apps/details?id=org.example.tavlorin";
    s.share_site = "https://share.example.net";
    s.tweet_site = "https://tweet.example.com";
    // The store page is appended as it stands, with no escaping, unlike in the tweet link below.
    EXPECT_EQ(game::songflow::share_page_link(s),
              "https://share.example.net/sharer.php?u=https://apps.example.org/store/apps/details?id=org.example.tavlorin");
    EXPECT_EQ(game::songflow::tweet_page_link(s),
              "https://tweet.example.com/intent/tweet?text=Download+Tavlorin+on+Google+Play+Store+&url="
              "https%3A%2F%2Fapps.example.org/store/apps/details?id=org.example.tavlorin");
    // Only the scheme's separator is written out.
    s.store_page = "http://a.example/store/apps/details?id=x://y";
    EXPECT_EQ(game::songflow::tweet_page_link(s),
              "https://tweet.example.com/intent/tweet?text=Download+Tavlorin+on+Google+Play+Store+&url="
              "http%3A%2F%2Fa.example/store/apps/details?id=x://y");
}

TEST(SongflowPause, OpenedLinkIsTheWholeAddressInOneArgument) {
    SongRoom room;
    // Set after the room is built and before the key, so the link has to be put together from the
    // settings as they are when it is opened.
    room.fx->game.settings.store_page = "https://apps.example.org/store/apps/details?id=org.example.tavlorin";
    room.fx->game.settings.tweet_site = "https://tweet.example.com";
    room.play_and_pause();
    room.press_and_release(rt::key::T);
    auto urls = lines_with_all(*room.fx, {"\"ev\":\"url\""});
    ASSERT_EQ(urls.size(), 1u);
    // The closing quote is part of the text searched for, so a link cut short at its & or followed
    // by anything more would not match.
    EXPECT_NE(urls[0].find("\"url\":\"https://tweet.example.com/intent/tweet?text=Download+Tavlorin+on+Google+Play+"
                           "Store+&url=https%3A%2F%2Fapps.example.org/store/apps/details?id=org.example.tavlorin\""),
              std::string::npos)
        << urls[0];
}

// The share buttons stand on the results screen.
TEST(SongflowPause, ShareButtonsOpenTheirLinkOrTellThePlayerThereIsNoNetwork) {
    struct Case {
        const char* button;
        bool network;
    };
    const Case cases[] = {{"obj_facebook", true}, {"obj_twitter", true}, {"obj_facebook", false}, {"obj_twitter", false}};
    for (const Case& c : cases) {
        SongRoom room("berakhir_halvik");
        room.fx->kit->system.set_network(c.network);
        room.frame();
        rt::Instance* b = room.world().first(c.button);
        // Fatal on failure, because the tap below takes its position from this instance.
        ASSERT_NE(b, nullptr) << c.button;
        // The end room's view shows its 640 x 480 over the 640 x 960 display.
        room.fx->tap(b->x, b->y * 2);
        room.frame();
        room.frame();
        const std::string what = std::string(c.button) + (c.network ? " online" : " offline");
        const game::BuildSettings& s = room.fx->game.settings;
        const std::string link = std::string(c.button) == "obj_facebook" ? game::songflow::share_page_link(s)
                                                                         : game::songflow::tweet_page_link(s);
        auto urls = lines_with_all(*room.fx, {"\"ev\":\"url\""});
        auto notices = lines_with_all(*room.fx, {sound_line("play", "pemberitahuan")});
        auto messages = lines_with_all(*room.fx, {"\"ev\":\"message\""});
        if (c.network) {
            ASSERT_EQ(urls.size(), 1u) << what;
            EXPECT_NE(urls[0].find(link), std::string::npos) << what;
            // Online, the link must open without the offline notice; the branch below checks the
            // reverse, so the two outcomes exclude each other.
            EXPECT_TRUE(notices.empty() && messages.empty()) << what;
        } else {
            EXPECT_TRUE(urls.empty()) << what;
            ASSERT_EQ(notices.size(), 1u) << what;
            ASSERT_EQ(messages.size(), 1u) << what;
            EXPECT_NE(messages[0].find("\"text\":\"you are not connected to the Internet!\""), std::string::npos);
            // Both lines were copied from this trace, so each find gets a hit and comparing the
            // iterators compares their order in time.
            const auto& t = room.fx->trace_lines;
            EXPECT_LT(std::find(t.begin(), t.end(), notices[0]), std::find(t.begin(), t.end(), messages[0]))
                << "the sound comes before the message";
        }
        // Neither outcome may take the player away from the results.
        EXPECT_EQ(room.fx->room(), "berakhir_halvik") << what;
    }
}

// Creating the instance is what asks for the interstitial. The second creation adds no line
// because the first has used up the one that was loaded.
TEST(SongflowPause, Object171ShowsAnInterstitialWhenOneIsReady) {
    SongRoom room;
    room.run_through(5);  // the room's interstitial has loaded
    room.world().create("object171", 0, 0);
    EXPECT_EQ(room.lines({"\"op\":\"interstitial-show\""}), 1);
    room.world().create("object171", 0, 0);  // none ready any more
    EXPECT_EQ(room.lines({"\"op\":\"interstitial-show\""}), 1);
}

}  // namespace

// A finger that is on the lanes when the game pauses (a phone call comes in, or the other hand
// presses the back key) may lie over a pause-menu region: the pause-menu regions reach into the top
// of the lanes, and the share regions lie over them. Lifting it must not choose a menu action.
TEST(SongflowPause, LiftingAFingerThatWasDownBeforeThePauseChoosesNothing) {
    struct Case {
        const char* what;
        double x, y;  // display point of the finger held through the pause
        int key;      // the pause-menu key it holds
    };
    const Case cases[] = {{"blue lane under the tweet region", 460, 700, rt::key::T},
                          {"green lane under the share region", 150, 700, rt::key::Y},
                          {"top of the green lane, in the home region", 155, 555, rt::key::Z},
                          {"top of the yellow lane, in the restart region", 320, 555, rt::key::X},
                          {"top of the orange lane, in the resume region", 500, 555, rt::key::C}};
    for (const Case& c : cases) {
        // Both ways matter: the back key brings frames and key events of its own between touch and
        // lift, the system pause does not.
        for (Way way : {Way::backspace, Way::system}) {
            const std::string what = std::string(c.what) + (way == Way::system ? ", system pause" : ", back key");
            // Each of the ten runs needs its own room, because the fresh touch at the end may
            // leave, restart or resume it.
            SongRoom room;
            room.run_through(play_frame + 10);
            room.fx->touch_down(0, c.x, c.y);
            room.frame();
            // Proves that the finger really holds the menu's key before the pause. If the point
            // missed the region, the checks after the lift would pass without testing anything.
            ASSERT_TRUE(room.world().key_down(c.key)) << what;
            pause_by(room, way);
            ASSERT_EQ(room.count("tombol_pause"), 1) << what;
            room.fx->touch_up(0, c.x, c.y);
            room.frame();
            room.frame();
            // From here each possible action is ruled out in turn: home, restart, resume, share,
            // and the sound that goes with a restart.
            EXPECT_EQ(room.fx->room(), "room_halvik") << what;
            EXPECT_EQ(songflow_test::room_started(*room.fx), 0) << what << ": not restarted";
            EXPECT_EQ(room.count("tombol_pause"), 1) << what << ": still paused";
            EXPECT_EQ(room.lines({"\"ev\":\"url\""}), 0) << what;
            EXPECT_EQ(room.lines({sound_line("play", "button_sound")}), 0) << what;

            // A touch that begins on the menu does choose.
            room.fx->tap(c.x, c.y);
            room.frame();
            room.frame();
            // The same point must now work, which shows that the earlier lift was ignored because
            // of when the touch began and not because the region was dead. The held key picks the
            // expected outcome; T and Y share the last branch.
            if (c.key == rt::key::C) {
                EXPECT_EQ(room.count("tombol_back"), 1) << what << ": a fresh touch resumes";
            } else if (c.key == rt::key::Z) {
                EXPECT_EQ(room.fx->room(), "list_lagu") << what << ": a fresh touch goes home";
            } else if (c.key == rt::key::X) {
                EXPECT_GT(songflow_test::room_started(*room.fx), 0) << what << ": a fresh touch restarts";
            } else {
                // One line in total: the lift was checked to have opened nothing, so this link
                // comes from the fresh touch.
                EXPECT_EQ(room.lines({"\"ev\":\"url\""}), 1) << what << ": a fresh touch shares";
            }
        }
    }
}
