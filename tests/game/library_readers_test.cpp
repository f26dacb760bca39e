// The song folder readers as a player's folders meet them: the tempo map, sustains, chords, both
// chart formats, song.ini's quirks and damaged files.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/library/charts.hpp"
#include "game/library/placement.hpp"
#include "game/library/song_ini.hpp"
#include "library_support.hpp"

namespace {

using namespace game::library;
using library_test::midi_file;
using library_test::MidiTrack;

// Feeds hand-built MIDI and .chart texts, and song.ini texts, to the library's readers and checks
// the notes, times, section names and messages that come back. One set of tempo changes drives
// both formats: tempo_track() writes it as MIDI meta events and chart_text() as B lines, so one
// table of expected milliseconds can judge both readers. The other tests feed in running status,
// damaged track lengths, odd encodings and out-of-range offsets, and pin what is kept, dropped or
// refused. Parts are indexed by difficulty, from easy at 0 to expert at 3.
constexpr int tpb = 480;
// 120 bpm, then 60 bpm from beat 4, then 240 bpm from beat 8.
const std::vector<std::pair<std::uint32_t, std::uint32_t>> tempo_changes = {{0, 500000}, {1920, 1000000}, {3840, 250000}};

// A tick and the milliseconds it must land on once the tempo changes before it are added up.
struct TimingCase {
    std::uint32_t tick;
    double ms;
};
// Ticks on, between and after the tempo changes. Tick 2400 is four beats at 500 ms plus one at
// 1000 ms, so 3000; tick 5280 is 2000 + 4000 + three beats at 250 ms, so 6750. A reader that used
// one tempo for the whole song would still pass up to tick 1920 and fail after it.
const TimingCase timing_cases[] = {
    {0, 0}, {960, 1000}, {1920, 2000}, {2400, 3000}, {3840, 6000}, {4320, 6250}, {5280, 6750},
};

// The tempo changes sit in a track of their own, so the reader must apply them to notes that stand
// in another track.
MidiTrack tempo_track() {
    MidiTrack t;
    t.name("tempo");
    for (auto [tick, us] : tempo_changes) t.tempo(tick, us);
    return t;
}

std::string two_track_midi(MidiTrack guitar) { return midi_file(1, tpb, {tempo_track().chunk(), guitar.chunk()}); }

// Builds a chart around the given expert lines; extra is appended after the closing brace, so it
// must bring whole sections of its own.
std::string chart_text(const std::string& expert_lines, const std::string& extra = "") {
    std::string t = "[Song]\n{\n  Resolution = 480\n  Offset = 0\n  Name = \"x\"\n}\n[SyncTrack]\n{\n";
    // B lines hold thousandths of a beat per minute while MIDI holds microseconds per beat, hence
    // 60e9 / us: 500000 becomes 120000, which is 120 bpm. The three tempos divide evenly, so the
    // cast to long loses nothing and both formats describe the same map.
    for (auto [tick, us] : tempo_changes)
        t += "  " + std::to_string(tick) + " = B " + std::to_string(static_cast<long>(60.0e9 / us)) + "\n";
    t += "  0 = TS 4\n}\n[ExpertSingle]\n{\n" + expert_lines + "}\n" + extra;
    return t;
}

TEST(LibraryReaders, TempoChangesLandNotesAtTheirTimeInBothFormats) {
    MidiTrack guitar;
    guitar.name("PART GUITAR");
    std::string lines;
    int lane = 0;
    for (const TimingCase& c : timing_cases) {
        // Expert lanes are keys 96 to 100. The ten-tick hold is about 21 ms at the slowest tempo
        // here, too short to be a long note, so the MIDI reader must give the same zero sustain
        // that the chart line states outright.
        guitar.on(c.tick, 96 + lane).off(c.tick + 10, 96 + lane);
        lines += "  " + std::to_string(c.tick) + " = N " + std::to_string(lane) + " 0\n";
        lane = (lane + 1) % 5;
    }
    const ReadChart midi = read_midi_chart(two_track_midi(guitar));
    const ReadChart chart = read_text_chart(chart_text(lines));
    for (const ReadChart* r : {&midi, &chart}) {
        ASSERT_EQ(r->error, "");
        const auto& expert = r->parts[static_cast<size_t>(Difficulty::expert)];
        ASSERT_EQ(expert.size(), std::size(timing_cases));
        for (size_t i = 0; i < expert.size(); ++i) {
            EXPECT_NEAR(expert[i].ms, timing_cases[i].ms, 1e-6) << "tick " << timing_cases[i].tick;
            EXPECT_EQ(expert[i].lane, static_cast<int>(i % 5));
            EXPECT_EQ(expert[i].sustain_ms, 0);
        }
    }
}

// Writes the same music in both formats, compares the results note by note, then checks the MIDI
// result against fixed values, so two readers that are wrong in the same way would still be
// caught.
TEST(LibraryReaders, SustainsChordsAndDifficultiesAgreeBetweenFormats) {
    // A chord at beat 1, a sustain of one beat from beat 2 (at 120 bpm: 500 ms), a note held only
    // a quarter of a beat (too short for a long note), and one note in each other difficulty.
    MidiTrack g;
    g.name("part guitar ");  // any case, trailing space
    g.on(480, 96).on(480, 98).off(500, 96).off(500, 98);
    g.on(960, 97).off(1440, 97);
    // 120 ticks at 120 bpm are 125 ms, which must come back as a sustain of 0 from both readers.
    g.on(1440, 100).off(1560, 100);
    // The lower difficulties use the same five-lane layout at other base keys: 84 for hard, 72 for
    // medium and 60 for easy, with the lane added.
    g.on(1600, 84 + 4).on(1600, 72 + 1).on(1600, 60);
    g.off(1610, 88).off(1610, 73).off(1610, 60);
    const ReadChart midi = read_midi_chart(two_track_midi(g));
    // The S line shares a tick with the last note and must not be read as a note, or the expert
    // part would hold five instead of four.
    const std::string lines = "  480 = N 0 0\n  480 = N 2 0\n  960 = N 1 480\n  1440 = N 4 120\n  1440 = S 2 100\n";
    const std::string others = "[HardSingle]\n{\n  1600 = N 4 0\n}\n[MediumSingle]\n{\n  1600 = N 1 0\n}\n"
                               "[EasySingle]\n{\n  1600 = N 0 0\n}\n";
    const ReadChart chart = read_text_chart(chart_text(lines, others));
    ASSERT_EQ(midi.error, "");
    ASSERT_EQ(chart.error, "");
    for (size_t d = 0; d < 4; ++d) {
        ASSERT_EQ(midi.parts[d].size(), chart.parts[d].size()) << difficulty_names[d];
        for (size_t i = 0; i < midi.parts[d].size(); ++i) {
            // Compared to within a few units in the last place, so the two readers must arrive at
            // practically the same floating-point time, not just a close one.
            EXPECT_DOUBLE_EQ(midi.parts[d][i].ms, chart.parts[d][i].ms);
            EXPECT_EQ(midi.parts[d][i].lane, chart.parts[d][i].lane);
            EXPECT_DOUBLE_EQ(midi.parts[d][i].sustain_ms, chart.parts[d][i].sustain_ms);
        }
    }
    const auto& x = midi.parts[static_cast<size_t>(Difficulty::expert)];
    ASSERT_EQ(x.size(), 4u);
    EXPECT_EQ(x[0].ms, x[1].ms);  // the chord
    EXPECT_NEAR(x[2].sustain_ms, 500, 1e-6);
    EXPECT_EQ(x[3].sustain_ms, 0);
    EXPECT_EQ(midi.parts[static_cast<size_t>(Difficulty::hard)][0].lane, 4);
    EXPECT_EQ(midi.parts[static_cast<size_t>(Difficulty::medium)][0].lane, 1);
    EXPECT_EQ(midi.parts[static_cast<size_t>(Difficulty::easy)][0].lane, 0);
}

// Sections as charts mark them: at their tick's time through the tempo changes, in time order,
// the names as a player would read them; texts that are not sections, and other tracks' texts,
// left out.
TEST(LibraryReaders, SectionsOfBothFormatsAtTheirTimes) {
    struct Marked {
        std::uint32_t tick;
        const char* midi_text;   // in the EVENTS track
        const char* chart_text;  // in [Events]
    };
    // Listed out of time order, and with two texts at tick 4320 that are not sections and must be
    // left out.
    const Marked marked[] = {
        {2400, "[section Verse 1]", "\"section Verse 1\""},
        {0, "[section Intro]", "\"section Intro\""},
        {3840, "[prc_guitar_solo]", "\"prc_guitar_solo\""},
        {4320, "[lighting (flare)]", "\"lighting (flare)\""},
        {4320, "crowd_clap", "\"crowd_clap\""},
    };
    struct Expected {
        const char* name;
        double ms;
    };
    // Tick 2400 falls in the 60 bpm stretch, at 2000 + 1000 = 3000 ms. The prc_ prefix goes and
    // the remaining underscores turn into spaces.
    const Expected expected[] = {{"Intro", 0}, {"Verse 1", 3000}, {"guitar solo", 6000}};
    MidiTrack guitar, events, other;
    guitar.name("PART GUITAR");
    guitar.on(0, 96).off(10, 96);
    events.name("EVENTS");
    // Well formed as a section text, but in a vocals track, so it must not show up among the
    // sections.
    other.name("PART VOCALS").meta(100, 0x01, "[section Not Here]");
    std::vector<Marked> by_tick(std::begin(marked), std::end(marked));
    // MIDI stores the time of an event as the distance from the one before it, so the texts are
    // written in tick order; the stable sort keeps the two at 4320 as listed.
    std::stable_sort(by_tick.begin(), by_tick.end(), [](const Marked& a, const Marked& b) { return a.tick < b.tick; });
    std::string lines;
    for (const Marked& m : by_tick) {
        events.meta(m.tick, 0x01, m.midi_text);
        lines += "  " + std::to_string(m.tick) + " = E " + m.chart_text + "\n";
    }
    const ReadChart midi =
        read_midi_chart(midi_file(1, tpb, {tempo_track().chunk(), guitar.chunk(), events.chunk(), other.chunk()}));
    const ReadChart chart = read_text_chart(chart_text("  0 = N 0 0\n", "[Events]\n{\n" + lines + "}\n"));
    for (const ReadChart* r : {&midi, &chart}) {
        ASSERT_EQ(r->error, "");
        ASSERT_EQ(r->sections.size(), std::size(expected));
        for (size_t i = 0; i < std::size(expected); ++i) {
            EXPECT_EQ(r->sections[i].name, expected[i].name);
            EXPECT_NEAR(r->sections[i].ms, expected[i].ms, 1e-6) << expected[i].name;
        }
        // Beat 9 is tick 4320, one 250 ms beat after the change at 6000 ms.
        EXPECT_NEAR(r->tempo.ms_at(tpb * 9), 6250, 1e-6);  // the chart's own tempo map is kept
    }
    EXPECT_TRUE(read_text_chart(chart_text("  0 = N 0 0\n")).sections.empty());
}

// A section's name as a player reads it; a long one cut at a character's start.
TEST(LibraryReaders, SectionNamesFromEventTexts) {
    // The two-byte character takes bytes 64 and 65 of the name. The expected result ends at the
    // 63rd letter, so the cut must not leave the first half of that character behind.
    const std::string long_name = "section " + std::string(63, 'a') + "\xc3\xa9" + "b";
    struct Case {
        std::string text, name;
    };
    // The brackets are optional and spaces around the name are trimmed. An empty result means no
    // section, which covers a marker without a name as well as a word that merely begins with
    // "section".
    const Case cases[] = {
        {"[section Chorus 2]", "Chorus 2"}, {"section  Bridge ", "Bridge"}, {"[prc_verse_1a]", "verse 1a"},
        {"[section ]", ""},                 {"[lyric hello]", ""},          {"sectionless", ""},
        {long_name, std::string(63, 'a')},
    };
    for (const Case& c : cases) EXPECT_EQ(section_name_of(c.text), c.name) << c.text;
}

TEST(LibraryReaders, MidiEventsOfEveryKindAreHandled) {
    // Running status, note-on with velocity 0 as the off, overlapping notes of one pitch, sysex,
    // other channel messages and unknown meta events between the notes; no track name.
    MidiTrack g;
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // string at once; the raw events below need it for the same reason.
    g.meta(0, 0x01, "some text").meta(0, 0x7f, std::string("\x00\x01", 2));
    g.raw(std::string("\x00\xf0\x03\x01\x02\xf7", 6));
    g.raw(std::string("\x00\xc0\x05", 3));  // a program change: one data byte
    // The last argument leaves out the status byte, so the reader has to carry 0x90 over. Velocity
    // 0 at tick 480 ends key 96 after one beat, and key 97 starts on the same tick.
    g.event(0, 0x90, 96, 100).event(480, 0x90, 96, 0, true).event(480, 0x90, 97, 100, true);
    g.event(960, 0x90, 97, 100, true);  // a second on before the off ends the first note there
    g.event(1440, 0x80, 97, 0);
    // A controller and a pitch bend, both with two data bytes; reading the wrong number of bytes
    // would put the following events out of step.
    g.event(1440, 0xb0, 7, 100).event(1440, 0xe0, 0, 64);
    g.on(1500, 40).off(1600, 40);  // outside every range
    const ReadChart r = read_midi_chart(midi_file(0, tpb, {g.chunk()}));
    ASSERT_EQ(r.error, "");
    const auto& x = r.parts[static_cast<size_t>(Difficulty::expert)];
    ASSERT_EQ(x.size(), 3u);
    EXPECT_EQ(x[0].lane, 0);
    EXPECT_NEAR(x[0].sustain_ms, 500, 1e-6);  // 120 bpm by default: a beat
    EXPECT_NEAR(x[1].ms, 500, 1e-6);
    EXPECT_NEAR(x[1].sustain_ms, 500, 1e-6);
    // The second press of key 97 at tick 960 both ends the note begun at 480 and starts a third
    // one, which lasts until the off at 1440: 1000 ms, held 500.
    EXPECT_NEAR(x[2].ms, 1000, 1e-6);
    EXPECT_NEAR(x[2].sustain_ms, 500, 1e-6);
}

// The drum track has notes on the expert keys and comes before the guitar in both files, so taking
// the first track with playable notes would give two expert notes on the wrong lanes.
TEST(LibraryReaders, TheGuitarTrackIsFoundByNameOrByItsNotes) {
    MidiTrack drums, guitar, unnamed;
    drums.name("PART DRUMS");
    drums.on(0, 96).off(10, 96).on(20, 97).off(30, 97);
    guitar.name("T1 GEMS");
    guitar.on(480, 100).off(490, 100);
    unnamed.on(0, 84).off(10, 84).on(480, 85).off(490, 85).on(960, 86).off(970, 86);
    const ReadChart named = read_midi_chart(midi_file(1, tpb, {tempo_track().chunk(), drums.chunk(), guitar.chunk()}));
    ASSERT_EQ(named.parts[3].size(), 1u);
    EXPECT_EQ(named.parts[3][0].lane, 4);
    const ReadChart by_notes = read_midi_chart(midi_file(1, tpb, {tempo_track().chunk(), drums.chunk(), unnamed.chunk()}));
    EXPECT_EQ(by_notes.parts[2].size(), 3u);
}

// A damaged file must either give an error and no expert notes, or no error and the notes that
// could still be read.
TEST(LibraryReaders, DamagedMidiFilesGiveAMessageOrWhatCanBeRead) {
    MidiTrack g;
    g.name("PART GUITAR").on(0, 96).off(240, 96).on(480, 97).off(720, 97);
    const std::string good = two_track_midi(g);
    struct Case {
        const char* what;
        std::string bytes;
        bool readable;
        size_t expert_notes;
    };
    MidiTrack zero_tempo;
    zero_tempo.tempo(0, 0).tempo(0, 500000);
    MidiTrack far;
    // 0x0fffffff is the largest time a MIDI variable-length number can hold. At the default 120
    // bpm and 480 ticks a beat it lies about 77 hours in, so that note is dropped and counted
    // while the one at tick 0 stays.
    far.name("PART GUITAR").on(0, 96).off(10, 96).on(0x0fffffff, 97).off(0x0fffffff, 97);
    const Case cases[] = {
        {"empty", "", false, 0},
        {"garbage", "hello, this is not a MIDI file at all", false, 0},
        {"header only", good.substr(0, 14), false, 0},
        {"cut in the middle of the guitar track", good.substr(0, good.size() - 12), true, 1},
        {"a track length that runs past the end",
         midi_file(1, tpb, {tempo_track().chunk(), g.chunk(true, 100000)}), true, 2},
        {"a track length shorter than its events",
         midi_file(1, tpb, {tempo_track().chunk(true, -4), g.chunk(true, -6)}), true, 2},
        {"a tempo of 0", midi_file(1, tpb, {zero_tempo.chunk(), g.chunk()}), true, 2},
        {"a tick far in the future", midi_file(1, tpb, {far.chunk()}), true, 1},
        {"time division 0", midi_file(1, 0, {g.chunk()}), false, 0},
    };
    for (const Case& c : cases) {
        const ReadChart r = read_midi_chart(c.bytes);
        EXPECT_EQ(r.error.empty(), c.readable) << c.what << ": " << r.error;
        EXPECT_EQ(r.parts[3].size(), c.expert_notes) << c.what;
    }
    // Picks cases by position: 7 is the far tick and 6 the tempo of 0. A case inserted before them
    // shifts both numbers.
    const ReadChart far_read = read_midi_chart(cases[7].bytes);
    EXPECT_EQ(far_read.far_notes_dropped, 1);
    const ReadChart zero = read_midi_chart(cases[6].bytes);
    ASSERT_FALSE(zero.warnings.empty());
    // The zero tempo is skipped with a warning and the valid one at the same tick applies, so tick
    // 480 is one beat, 500 ms.
    EXPECT_NEAR(zero.parts[3][1].ms, 500, 1e-6);
}

TEST(LibraryReaders, ChartTextsWithQuirks) {
    // Of the fret numbers here, 0 and 4 are lanes and 7 is the open note. Frets 5, 6 and 9 add no
    // note, and the two malformed lines are passed over without ending the section, so three notes
    // remain.
    const std::string body = "[Song]\r\n{\r\n  Resolution = \"192\"\r\n  Offset = 0.5\r\n}\r\n"
                             "[ExpertSingle]\r\n{\r\n  192 = N 0 0\r\n  192 = N 5 0\r\n  384 = N 7 0\r\n"
                             "  384 = N 6 0\r\n  576 = N 4 0\r\n  bad line\r\n  = N 1\r\n  768 = N 9 0\r\n}\r\n";
    const ReadChart r = read_text_chart("\xEF\xBB\xBF" + body);  // BOM, CRLF, quotes, no [SyncTrack]
    ASSERT_EQ(r.error, "");
    // The offset is written in seconds and handed back in milliseconds. It is kept apart from the
    // note times: the note at tick 192 still reads 500 ms below.
    EXPECT_EQ(r.offset_ms, 500);
    ASSERT_EQ(r.parts[3].size(), 3u);
    EXPECT_EQ(r.parts[3][0].ms, 500);   // 120 bpm without a tempo
    EXPECT_EQ(r.parts[3][1].ms, 1000);  // fret 7: an open note
    EXPECT_EQ(r.parts[3][1].lane, open_lane);
    EXPECT_EQ(r.parts[3][2].ms, 1500);
    EXPECT_FALSE(read_text_chart("just words").error.empty());
    EXPECT_FALSE(read_text_chart("[Song]\n{\n}\n").error.empty());  // no notes
    // Without a Resolution the reader falls back to 192 ticks a beat, and a tempo of 0 leaves 120
    // bpm in force, so tick 192 lands at 500 ms.
    const ReadChart zero = read_text_chart("[SyncTrack]\n{\n0 = B 0\n}\n[EasySingle]\n{\n192 = N 1 0\n}\n");
    ASSERT_EQ(zero.parts[0].size(), 1u);
    EXPECT_EQ(zero.parts[0][0].ms, 500);
}

TEST(LibraryReaders, AnOffsetOrDelayBeyondTenMinutesIsIgnored) {
    // A hand-edited offset far enough out would leave every note past the music, at places along
    // the highway too far out to hold a long note's length.
    const struct {
        const char* offset;
        // The limit itself is refused: 600 and -600 seconds give 0, while -599.5 is still taken.
        // The long run of digits stands for a number far beyond the limit.
        double ms;
    } cases[] = {{"0.5", 500}, {"-599.5", -599500}, {"600", 0}, {"-600", 0}, {"011111111111111105555555555555", 0}};
    for (const auto& c : cases) {
        const ReadChart r = read_text_chart(std::string("[Song]\n{\n  Offset = ") + c.offset +
                                            "\n}\n[ExpertSingle]\n{\n  768 = N 1 192\n}\n");
        EXPECT_EQ(r.offset_ms, c.ms) << c.offset;
        const PlacedChart p = place_notes(r.parts[3], r.offset_ms, 0);
        // The note starts at 2000 ms and is held for 500. With an offset of -599500 it falls long
        // before the song starts and is not placed, so no long note is expected there.
        EXPECT_EQ(p.counts.long_notes, c.ms < -1000 ? 0 : 1) << c.offset << ": the long note keeps its length";
    }
    // The delay in song.ini is in milliseconds, so 600000 is the same ten-minute limit.
    for (const char* delay : {"600000", "-600000", "1e300"})
        EXPECT_EQ(read_song_ini(std::string("[song]\ndelay = ") + delay + "\n").delay_ms, 0) << delay;
}

TEST(LibraryReaders, SongIniInAnyCaseWithBomAndCrlf) {
    // Section and key names match in any case, quotes around a value are removed, unknown keys are
    // ignored, and a number that cannot be parsed leaves its field at 0.
    const SongInfo a = read_song_ini(
        "\xEF\xBB\xBF[Song]\r\nNAME = My Song\r\nArtist=\"The Band\"\r\nsong_length = 183000\r\n"
        "Delay=250\r\ndiff_guitar = 4\r\nunknown_key = 7\r\npreview_start_time = x\r\n");
    EXPECT_EQ(a.name, "My Song");
    EXPECT_EQ(a.artist, "The Band");
    EXPECT_EQ(a.song_length_ms, 183000);
    EXPECT_EQ(a.delay_ms, 250);
    EXPECT_EQ(a.diff_guitar, 4);
    EXPECT_EQ(a.preview_start_ms, 0);
    // Only keys under [song] count: the name in the other section must not leak in.
    const SongInfo b = read_song_ini("[other]\nname = no\n[song]\nartist = someone\n");
    EXPECT_EQ(b.name, "");
    EXPECT_EQ(b.artist, "someone");
    EXPECT_EQ(b.delay_ms, 0);
    // Binary bytes and a header that is never closed must give an empty name. The explicit length
    // of 7 keeps the text from ending at its leading zero byte.
    EXPECT_EQ(read_song_ini(std::string("\0\xff[song", 7)).name, "");
}

// Names are shown as UTF-8 whatever the folder was saved in: UTF-8 stays as it is, older Latin-1
// text is read as Latin-1, and a long name is cut before a whole character.
TEST(LibraryReaders, SongIniNamesInUtf8OrLatin1) {
    struct Case {
        const char* what;
        std::string ini_name;
        std::string shown;
    };
    // In the long case 151 Latin-1 bytes would grow to 301 in UTF-8. The leading "a" puts the
    // two-byte characters at odd offsets: 99 of them end at byte 199 and the next would end at
    // 201, so the name stops at 199 bytes.
    const Case cases[] = {
        {"UTF-8 Latin", "Bj\xC3\xB6rk \xC3\x98rsted", "Bj\xC3\xB6rk \xC3\x98rsted"},
        {"UTF-8 CJK", "\xE6\x9D\xB1\xE4\xBA\xAC", "\xE6\x9D\xB1\xE4\xBA\xAC"},
        {"Latin-1", "Caf\xE9 M\xFCller", "Caf\xC3\xA9 M\xC3\xBCller"},
        {"a UTF-8 sequence cut short is Latin-1 too", "ab\xC3", "ab\xC3\x83"},
        {"too long: cut at 200 bytes, before a whole character", "a" + std::string(150, '\xE9'),
         "a" + [] { std::string s; for (int i = 0; i < 99; ++i) s += "\xC3\xA9"; return s; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_song_ini("[song]\nname = " + c.ini_name + "\n").name, c.shown);
    }
}

}  // namespace
