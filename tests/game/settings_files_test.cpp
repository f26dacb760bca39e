// setting_read: what the three settings files, or their absence, load into the game state.
#include "menus_support.hpp"

namespace {

using namespace menus_test;

// Each case puts files and starting values into a booted game, creates a setting_read instance and
// compares all seven settings afterwards. The starting values matter as much as the files, because
// some settings are switched off when nothing is found and others keep what they had. A second
// test makes sure that reading leaves no file events in the trace.
struct File {
    const char* name;
    const char* text;
};

// suara, getar, ccm1..ccm5
using Values = std::array<double, 7>;

// Values are matched by position alone, so this order, the one in set_values and the columns of
// the table must change together.
Values values_of(const game::GameState& s) { return {s.suara, s.getar, s.ccm1, s.ccm2, s.ccm3, s.ccm4, s.ccm5}; }
void set_values(game::GameState& s, const Values& v) {
    s.suara = v[0];
    s.getar = v[1];
    s.ccm1 = v[2];
    s.ccm2 = v[3];
    s.ccm3 = v[4];
    s.ccm4 = v[5];
    s.ccm5 = v[6];
}

struct Case {
    const char* what;
    std::vector<File> files;
    Values before;
    Values after;
};

const Values all_off{0, 0, 0, 0, 0, 0, 0};
const Values all_on{1, 1, 1, 1, 1, 1, 1};

// Only the exact words true and false count. TRUE, 1, yes or an empty value leave the setting as
// it was, though a space after true is tolerated. A key that is not found turns suara and getar
// off but leaves the distances, so in the last row the unclosed section header takes suara from 1
// to 0.
const Case cases[] = {
    {"no files: everything stays off", {}, all_off, all_off},
    {"no files: the effect and vibration go off, the distance stays", {}, all_on, {0, 0, 1, 1, 1, 1, 1}},
    {"vibration on, miss effect off",
     {{"vibrate.ini", "[save1]\nglobal.vibrate=true\n"}, {"setting.ini", "[save1]\nglobal.suara=false\n"}},
     all_on, {0, 1, 1, 1, 1, 1, 1}},
    {"miss effect on", {{"setting.ini", "[save1]\nglobal.suara=true\n"}}, all_off, {1, 0, 0, 0, 0, 0, 0}},
    {"one distance as the screen writes it",
     {{"jarak.ini", "[save1]\nglobal.ccm1=false\nglobal.ccm2=false\nglobal.ccm3=true\nglobal.ccm4=false\n"
                    "global.ccm5=false\n"}},
     {0, 0, 1, 0, 0, 0, 1}, {0, 0, 0, 0, 1, 0, 0}},
    {"a hand-edited file with two distances true sets both",
     {{"jarak.ini", "[save1]\nglobal.ccm2=true\nglobal.ccm4=true\n"}}, all_off, {0, 0, 0, 1, 0, 1, 0}},
    {"capitals, digits and empty values leave their settings",
     {{"setting.ini", "[save1]\nglobal.suara=TRUE\n"},
      {"vibrate.ini", "[save1]\nglobal.vibrate=1\n"},
      {"jarak.ini", "[save1]\nglobal.ccm1=\nglobal.ccm2=False\nglobal.ccm3=0\nglobal.ccm4=yes\nglobal.ccm5=true \n"}},
     {1, 0, 1, 1, 0, 1, 0}, {1, 0, 1, 1, 0, 1, 1}},
    {"the same values in the wrong section are not read",
     {{"setting.ini", "[save2]\nglobal.suara=true\n"}, {"jarak.ini", "[tes]\nglobal.ccm1=true\n"}}, all_off,
     all_off},
    {"keys without their global. prefix are not read", {{"vibrate.ini", "[save1]\nvibrate=true\n"}}, all_off,
     all_off},
    {"damaged files read as far as they make sense",
     {{"setting.ini", "\x02\xfe\n[save1\nglobal.suara=true\n"},
      {"vibrate.ini", "junk\n[save1]\nglobal.vibrate=true\n=\n[\n"}},
     all_on, {0, 1, 1, 1, 1, 1, 1}},
};

TEST(SettingsFiles, SettingReadLoadsEachSettingFromItsFile) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture fx;
        boot_to_menu(fx);
        // Files and values go in after the boot, because the menu runs setting_read itself and
        // would overwrite the starting values.
        for (const File& f : c.files) write_file(fx, f.name, f.text);
        set_values(fx.state(), c.before);
        // The reading happens while the instance is being created, so the result can be checked
        // without running a frame.
        fx.world->create("setting_read", 0, 0);
        EXPECT_EQ(values_of(fx.state()), c.after);
    }
}

TEST(SettingsFiles, ReadingNeverWrites) {
    GameFixture fx;
    boot_to_menu(fx);
    // The boot's own lines are dropped, leaving only what this one reading does. With no files
    // present, it also shows that missing ones are not created with defaults.
    fx.clear_trace();
    fx.world->create("setting_read", 0, 0);
    EXPECT_EQ(fx.count_lines("\"ev\":\"file\""), 0);
}

}  // namespace
