// INI files: what a damaged or hand-edited file reads as, numbers, and the write/read round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runtime/storage/ini.hpp"

using rt::IniFile;

namespace {

struct Expect {
    const char* section;
    const char* key;
    std::optional<std::string> value;  // nullopt: the key does not read
};

struct ReadCase {
    const char* what;
    std::string text;
    // Several lookups can be made in one parsed text, to show both what was read and what was
    // skipped.
    std::vector<Expect> expect;
};

// A literal with a real NUL would be cut there when turned into a string, so '@' stands in for it
// in the cases. Each '@' is replaced, so a text passed through here cannot hold a real one.
std::string with_nuls(std::string s) {
    for (char& c : s)
        if (c == '@') c = '\0';
    return s;
}

// Must stay above read_cases: both are set up at run time, in the order they are defined, and the
// table copies this value while it is being built.
const std::string long_value(5000, 'v');

// A section with many keys, duplicates among them on both sides of the twelfth.
std::string many_keys() {
    // The loop gives k0 to k11, twelve keys. The tail then repeats k1 from the early keys and k11,
    // the twelfth itself, before adding k12 as a new key. Reading must still give 1 and 11, not
    // "dup".
    std::string text = "[many]\n";
    for (int i = 0; i < 12; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    return text + "k1=dup\nk11=dup\nk12=12\n";
}

// The rows also fix the fine points. Quotes come off only as a pair, so a lone quote stays as the
// value while two quotes give an empty one. A broken header closes the open section without
// starting another, so the keys after it belong nowhere until the next good header.
const ReadCase read_cases[] = {
    {"plain file", "[tes]\nscore1=1234\n", {{"tes", "score1", "1234"}}},
    {"spaces around names, keys and values",
     "  [ save1 ]  \n  global.suara  =  true  \n",
     {{"save1", "global.suara", "true"}}},
    {"CRLF line ends", "[save1]\r\nglobal.vibrate=true\r\nglobal.suara=false\r\n",
     {{"save1", "global.vibrate", "true"}, {"save1", "global.suara", "false"}}},
    {"last line without a line end", "[tes]\nscore1=7", {{"tes", "score1", "7"}}},
    {"quoted values lose their quotes, inner quotes stay",
     "[s]\na=\"true\"\nb=\"say \"hi\"\"\nc=\"\nd=\"\"\n",
     {{"s", "a", "true"}, {"s", "b", "say \"hi\""}, {"s", "c", "\""}, {"s", "d", ""}}},
    {"a value may hold '='", "[s]\nurl=a=b=c\n", {{"s", "url", "a=b=c"}}},
    {"comments and blank lines", "; top\n# also\n\n[s]\n;k=1\n#k=2\nk=3\n\n", {{"s", "k", "3"}}},
    {"lines without '=' are skipped", "[s]\njunk line\nk=1\nmore junk\n", {{"s", "k", "1"}, {"s", "junk line", std::nullopt}}},
    {"keys before any section belong to none", "k=1\n[s]\nj=2\n", {{"s", "k", std::nullopt}, {"s", "j", "2"}}},
    {"first of duplicate keys wins", "[tes]\nscore1=10\nscore1=20\n", {{"tes", "score1", "10"}}},
    {"duplicate sections merge, the first key still wins",
     "[a]\nx=1\n[b]\ny=2\n[a]\nx=3\nz=4\n",
     {{"a", "x", "1"}, {"a", "z", "4"}, {"b", "y", "2"}}},
    {"a header without ']' ends the section before it",
     "[a]\nx=1\n[broken\ny=2\n[c]\nz=3\n",
     {{"a", "x", "1"}, {"a", "y", std::nullopt}, {"broken", "y", std::nullopt}, {"c", "z", "3"}}},
    {"an empty key is skipped", "[s]\n=5\nk=6\n", {{"s", "", std::nullopt}, {"s", "k", "6"}}},
    {"NUL bytes and invalid UTF-8 do not stop the reading",
     with_nuls("[s]\n\xff\xfe@@garbage@\nbin=\xc3\x28@x\nk=1\n\x80\x81\x82\n[t]\nk=2\n"),
     {{"s", "k", "1"}, {"s", "bin", with_nuls("\xc3\x28@x")}, {"t", "k", "2"}}},
    {"a value longer than the cap is skipped, the rest is read",
     "[s]\nlong=" + long_value + "\nk=1\n",
     {{"s", "long", std::nullopt}, {"s", "k", "1"}}},
    {"a very long line without '=' is skipped", "[s]\n" + std::string(100000, 'x') + "\nk=1\n", {{"s", "k", "1"}}},
    {"a UTF-8 byte-order mark before the first header", "\xEF\xBB\xBF[tes]\r\nscore1=99999999\r\n",
     {{"tes", "score1", "99999999"}}},
    {"a byte-order mark anywhere else is text", "[s]\n\xEF\xBB\xBFk=1\n", {{"s", "\xEF\xBB\xBFk", "1"}, {"s", "k", std::nullopt}}},
    {"empty text", "", {{"s", "k", std::nullopt}}},
    {"a section with many keys", many_keys(),
     {{"many", "k0", "0"}, {"many", "k1", "1"}, {"many", "k11", "11"}, {"many", "k12", "12"}, {"many", "k13", std::nullopt}}},
};

TEST(IniRead, DamagedAndHandEditedFilesReadAsWhatMakesSense) {
    for (const ReadCase& c : read_cases) {
        IniFile ini = IniFile::parse(c.text);
        for (const Expect& e : c.expect) {
            // The optionals are compared whole, so a key with an empty value ("") differs from a
            // key that does not read (nullopt).
            EXPECT_EQ(ini.get(e.section, e.key), e.value) << c.what << ": [" << e.section << "] " << e.key;
        }
    }
}

TEST(IniRead, SectionExistsOnlyForHeadersInTheFile) {
    IniFile ini = IniFile::parse("[instance_0]\nname=obj_green\n[instance_2]\n[ spaced ]\n");
    EXPECT_TRUE(ini.section_exists("instance_0"));
    EXPECT_FALSE(ini.section_exists("instance_1"));
    EXPECT_TRUE(ini.section_exists("instance_2")) << "a header with no keys is still a section";
    EXPECT_TRUE(ini.section_exists("spaced"));
    // Names must match in full: instance_0 is there, but it does not answer for a longer name that
    // begins the same way.
    EXPECT_FALSE(ini.section_exists("instance_00"));
}

TEST(IniRead, DefaultsForMissingSectionsAndKeys) {
    IniFile ini = IniFile::parse("[save1]\nglobal.suara=true\n");
    EXPECT_EQ(ini.read_string("save1", "global.vibrate", "false"), "false");
    EXPECT_EQ(ini.read_string("nope", "global.suara", "0"), "0");
    // The default differs from the stored text, so a lookup that wrongly fell back to it would
    // show.
    EXPECT_EQ(ini.read_string("save1", "global.suara", "0"), "true");
    EXPECT_EQ(ini.read_real("tes", "score1", 0), 0);
}

struct RealCase {
    const char* value;
    // No valid row has the value -1, so a result of -1 can only be the default.
    double expect;  // read with default -1
};

// The whole value has to be one finite decimal number. "12abc" and "12 3" do not read as 12, and
// "1e999", too large for a double, gives the default and not infinity. One leading plus is
// accepted, two signs are not.
const RealCase real_cases[] = {
    {"12", 12},      {"-3.5", -3.5},     {"1e3", 1000},      {"+7", 7},          {"  42  ", 42},
    {"\"99\"", 99},  {"0", 0},           {".5", 0.5},        {"1234567890123", 1234567890123.0},
    {"", -1},        {"abc", -1},        {"12abc", -1},      {"12 3", -1},       {"1,5", -1},
    {"inf", -1},     {"-inf", -1},       {"nan", -1},        {"1e999", -1},      {"0x10", -1},
    {"+-1", -1},     {"++1", -1},        {"+", -1},          {"-", -1},          {"true", -1},
};

TEST(IniRead, NumbersAreReadStrictlyOrGiveTheDefault) {
    for (const RealCase& c : real_cases) {
        // The value goes through a whole file text, so the blanks and quotes around it are dealt
        // with as they are in a stored file.
        IniFile ini = IniFile::parse(std::string("[tes]\nscore1=") + c.value + "\n");
        EXPECT_EQ(ini.read_real("tes", "score1", -1), c.expect) << "value \"" << c.value << "\"";
    }
}

struct FormatCase {
    double value;
    const char* text;
};

// Whole numbers are written without a point or an exponent, up to 2^53 = 9007199254740992 in the
// table. Negative zero loses its sign, and fractions get their short decimal form, 0.1 and not a
// long expansion.
const FormatCase format_cases[] = {
    {1234, "1234"},
    {0, "0"},
    {-0.0, "0"},
    {-70, "-70"},
    {1e9, "1000000000"},
    {9007199254740992.0, "9007199254740992"},
    {0.5, "0.5"},
    {10.002, "10.002"},
    {0.1, "0.1"},
    {-3.25, "-3.25"},
};

TEST(IniWrite, NumbersAreWrittenPlainlyAndReadBackExactly) {
    for (const FormatCase& c : format_cases) {
        IniFile ini;
        ini.write_real("tes", "score1", c.value);
        EXPECT_EQ(ini.read_string("tes", "score1", ""), c.text) << c.value;
        IniFile back = IniFile::parse(ini.serialize());
        // The comparison is exact, with no tolerance. The -0.0 row passes although its text is
        // "0", because 0.0 == -0.0 holds for doubles.
        EXPECT_EQ(back.read_real("tes", "score1", -1), c.value) << c.text;
    }
    // Beyond 2^53 and for awkward fractions the shortest round-trip form is used.
    for (double v : {1e300, 1.0 / 3.0, 123456.789e-200, 2.5e17}) {
        IniFile ini;
        ini.write_real("s", "v", v);
        EXPECT_EQ(IniFile::parse(ini.serialize()).read_real("s", "v", -1), v) << ini.read_string("s", "v", "");
    }
}

TEST(IniWrite, SerializeLaysOutSectionsInOrderWithBlankLinesBetween) {
    IniFile ini;
    ini.write_string("save1", "global.ccm1", "false");
    ini.write_string("save1", "global.ccm2", "true");
    ini.write_real("tes", "score1", 700);
    // Sections and keys stand in the order they were first written. The blank line goes between
    // sections, with none after the last one.
    EXPECT_EQ(ini.serialize(), "[save1]\nglobal.ccm1=false\nglobal.ccm2=true\n\n[tes]\nscore1=700\n");
}

TEST(IniWrite, WritingAKeyChangesTheFirstOfDuplicates) {
    IniFile ini = IniFile::parse("[tes]\nscore1=10\nscore1=20\nother=x\n");
    // Reading takes the first of the duplicates, so changing the second would leave 10 in force.
    // The check is repeated on the serialized text, because the file must give the new value as
    // well, and with it the untouched key.
    ini.write_real("tes", "score1", 30);
    EXPECT_EQ(ini.read_real("tes", "score1", 0), 30);
    IniFile back = IniFile::parse(ini.serialize());
    EXPECT_EQ(back.read_real("tes", "score1", 0), 30);
    EXPECT_EQ(back.read_string("tes", "other", ""), "x");
}

TEST(IniWrite, WritingIntoASectionWithManyKeysChangesTheFirstAndAddsNewOnes) {
    IniFile ini = IniFile::parse(many_keys());
    ini.write_string("many", "k1", "one");
    ini.write_string("many", "k11", "eleven");
    // The text already holds k12, so these seventeen keys, k13 to k29, are new to the section.
    for (int i = 13; i < 30; ++i) ini.write_real("many", "k" + std::to_string(i), i);
    IniFile back = IniFile::parse(ini.serialize());
    EXPECT_EQ(back.get("many", "k1"), "one");
    EXPECT_EQ(back.get("many", "k11"), "eleven");
    EXPECT_EQ(back.get("many", "k5"), "5");
    EXPECT_EQ(back.read_real("many", "k29", 0), 29);
    // k29 was added by a write and not by the parser. If this write failed to find it and appended
    // another, the first would win and 29 would be read back.
    ini.write_real("many", "k29", -29);
    EXPECT_EQ(ini.read_real("many", "k29", 0), -29);
}

TEST(IniWrite, RoundTripKeepsEveryValueAsWritten) {
    // Several of these would change under the reading rules if written bare: the padded value
    // would lose its blanks and the quoted one its quotes. The writer has to store them so that
    // one round of reading gives back the same text.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"plain", "true"},
        {"empty", ""},
        {"spaces", "  padded  "},
        {"quoted", "\"q\""},
        {"equals", "a=b"},
        {"semicolon", "; not a comment"},
        {"url", "https://example.invalid/sharer.php?u=x&y=z"},
    };
    IniFile ini;
    for (const auto& [k, v] : values) ini.write_string("s", k, v);
    // Stored as it is, the second half would become a line of its own without '=', which the
    // reader skips.
    ini.write_string("t", "k", "line one\nline two");
    IniFile back = IniFile::parse(ini.serialize());
    for (const auto& [k, v] : values) EXPECT_EQ(back.get("s", k), v) << k;
    EXPECT_EQ(back.get("t", "k"), "line one line two") << "a line break cannot be stored; it becomes a space";
}

TEST(IniWrite, KeysAndSectionsThatCannotBeReadBackAreNotWritten) {
    IniFile ini;
    // Each key would come back as something else: "a=b" as key a, "[x" as a header, ";c" and "#c"
    // as comments, " lead" without its blank, and the last one split over two lines.
    for (const char* key : {"", "a=b", "[x", ";c", "#c", " lead", "line\nbreak"}) ini.write_string("s", key, "v");
    ini.write_string("bad]name", "k", "v");
    ini.write_string("s", "good", "v");
    IniFile back = IniFile::parse(ini.serialize());
    // Comparing the whole text also shows that no header is left behind for the refused section
    // name.
    EXPECT_EQ(back.serialize(), "[s]\ngood=v\n");
}

}  // namespace
