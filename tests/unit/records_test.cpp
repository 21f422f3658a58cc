// The plays kept: which play beats which, the text form of a play and of its
// time, where the file lies, and keeping a play in a file with every fault a
// player's file can have (with the warning lines a player sees), replaced
// whole. The files live in a scratch folder of the test's own, named by
// XDG_DATA_HOME or HOME.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/records_place.h"
#include "records/play_records.h"
#include "records/records_text.h"
#include "results/figures.h"
#include "state/game_state.h"

namespace {

namespace fs = std::filesystem;

// The song is left all zeros by the braces, so the play counts as the built-in song's until
// withSong names another. Nothing here checks the counts: a test that wants a play kept must pass
// four that add up to 150, and one that wants it refused passes a wrong sum on purpose.
PlayRecord play(const char* time, std::uint16_t perfect, std::uint16_t good, std::uint16_t bad, std::uint16_t miss,
                double errorMs, double meanErrorMs = 0.0, std::int16_t audioOffsetMs = 0,
                double outputLatencyMs = 0.0) {
  PlayRecord record{};
  // snprintf stops at the array's size and ends the text with a zero, so a time that is too long
  // is cut and never written past the array.
  std::snprintf(record.time.data(), record.time.size(), "%s", time);
  record.perfect = perfect;
  record.good = good;
  record.bad = bad;
  record.miss = miss;
  record.errorMs = errorMs;
  record.meanErrorMs = meanErrorMs;
  record.audioOffsetMs = audioOffsetMs;
  record.outputLatencyMs = outputLatencyMs;
  return record;
}

// The record with its song's name: as many of the name's bytes as the array holds, the zero
// after them when there is room.
PlayRecord withSong(PlayRecord record, std::string_view song) {
  // Cleared first, so that a shorter name leaves no tail of an earlier one. std::min then bounds
  // the copy: a name as long as the array fills it to its last byte with no zero after it, the
  // form the test of refused names needs.
  record.song = {};
  std::copy_n(song.begin(), std::min(song.size(), record.song.size()), record.song.begin());
  return record;
}

// The text is copied into a string within the one expression, while the temporary that playLine
// returns still lives. It ends with a line feed, which callers cut off before they hand the line
// to readPlayLine.
std::string lineOf(const PlayRecord& record) { return std::string(playLine(record).view()); }
// Takes what keepPlay and readPlayLine return, so that a single string comparison checks both
// whether there is a play and each column of it.
std::string lineOf(const std::optional<PlayRecord>& record) { return record ? lineOf(*record) : "none"; }

// recordsHeader itself has no line feed; this is the header as it stands in a file.
const std::string header = std::string(recordsHeader) + "\n";

// Each pair is compared both ways round, because a tie shows only when neither play beats the
// other. Each case sets a later criterion against the earlier one: 101 Perfect with an error of
// 60.0 still beats 100 Perfect with 50 Good and an error of 1.0.
TEST(RecordsBestTest, MorePerfectThenGoodThenBadThenTheSmallerErrorFigureBeats) {
  struct Case {
    const char* what;
    PlayRecord a;
    PlayRecord b;
    bool aBeatsB;
    bool bBeatsA;
  };
  const char* t = "2027-01-02T20:18:39Z";
  // The error figures compare as two decimals, not as stored: 12.344 and 12.341 are both 12.34, so
  // neither wins. 0.125 must round up to 0.13 and tie with it; printf's %.2f, which rounds this
  // exact half to the even digit, would give 0.12 and make it the winner.
  const std::vector<Case> cases{
      {"one Perfect more outweighs everything else", play(t, 101, 0, 0, 49, 60.0), play(t, 100, 50, 0, 0, 1.0), true,
       false},
      {"the same Perfect: more Good", play(t, 100, 31, 0, 19, 30.0), play(t, 100, 30, 20, 0, 5.0), true, false},
      {"the same Perfect and Good: more Bad", play(t, 100, 30, 11, 9, 30.0), play(t, 100, 30, 10, 10, 5.0), true,
       false},
      {"the same counts: the smaller error figure", play(t, 100, 30, 10, 10, 12.33), play(t, 100, 30, 10, 10, 12.34),
       true, false},
      {"the same figure as shown is a tie", play(t, 100, 30, 10, 10, 12.344), play(t, 100, 30, 10, 10, 12.341), false,
       false},
      {"shown as the results round: 0.125 is 0.13", play(t, 100, 30, 10, 10, 0.125), play(t, 100, 30, 10, 10, 0.13),
       false, false},
      {"the same play does not beat itself", play(t, 150, 0, 0, 0, 3.0), play(t, 150, 0, 0, 0, 3.0), false, false},
      {"the time and settings play no part", play("2030-05-05T00:00:00Z", 90, 60, 0, 0, 8.0, 4.0, -300, 90.0),
       play(t, 90, 60, 0, 0, 8.0, -4.0, 300, 10.0), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(beats(c.a, c.b), c.aBeatsB);
    EXPECT_EQ(beats(c.b, c.a), c.bBeatsA);
  }
}

TEST(RecordsTextTest, TheHeaderNamesTheColumnsInTheirOrder) {
  // The names are spelled out here and not built from the constants, so that a column renamed or
  // moved in the code fails the test. Files already on players' disks depend on this text.
  const std::string songless =
      "time\tperfect\tgood\tbad\tmiss\terror_ms\tmean_error_ms\taudio_offset_ms\toutput_latency_ms";
  EXPECT_EQ(recordsHeader, songless + "\tsong");
  EXPECT_EQ(songlessRecordsHeader, songless);
  struct Case {
    const char* what;
    std::string line;
    RecordsHeaderKind kind;
  };
  // The two headers follow different rules. The current one may have more names after it, provided
  // a tab comes first: "song" and then "\tgrade" passes, "songs" does not. The one without the
  // song must end where it ends, save for a carriage return, since any further name would make it
  // a header of neither kind.
  const std::vector<Case> cases{
      {"the header", std::string(recordsHeader), RecordsHeaderKind::Current},
      {"with a Windows line end", std::string(recordsHeader) + "\r", RecordsHeaderKind::Current},
      {"a newer version's, more names after it", std::string(recordsHeader) + "\tgrade\tpercent",
       RecordsHeaderKind::Current},
      {"the versions' before the song", songless, RecordsHeaderKind::Songless},
      {"theirs with a Windows line end", songless + "\r", RecordsHeaderKind::Songless},
      {"a name run on", std::string(recordsHeader) + "s", RecordsHeaderKind::None},
      {"theirs with another name after it", songless + "\tgrade", RecordsHeaderKind::None},
      {"theirs run on", songless + "s", RecordsHeaderKind::None},
      {"the first names only", "time\tperfect\tgood", RecordsHeaderKind::None},
      {"a play's line", "2027-01-02T20:18:39Z\t150\t0\t0\t0\t1.00\t0.00\t0\t0.00\t", RecordsHeaderKind::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(recordsHeaderKind(c.line), c.kind);
    // Ties the two functions together: a line is a header exactly when its kind is not None.
    EXPECT_EQ(isRecordsHeader(c.line), c.kind != RecordsHeaderKind::None);
  }
}

TEST(RecordsTextTest, APlaysLineReadsBackAsWritten) {
  const PlayRecord written = play("2027-01-02T20:18:39Z", 120, 20, 5, 5, 14.25, -3.5, -120, 21.33);
  // The built-in song's: its name, empty, last.
  EXPECT_EQ(lineOf(written), "2027-01-02T20:18:39Z\t120\t20\t5\t5\t14.25\t-3.50\t-120\t21.33\t\n");
  const std::string line = lineOf(written);
  // readPlayLine takes a line without its line feed, so the last character is cut off. The view
  // points into `line`, which must outlive the call.
  const std::optional<PlayRecord> read = readPlayLine(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(read);
  // Writing the read play again and comparing the text checks all the columns at once; the checks
  // below then show that the values landed in the right fields, which two swaps that cancel out
  // would hide.
  EXPECT_EQ(lineOf(*read), line);
  EXPECT_EQ(std::string(read->time.data()), "2027-01-02T20:18:39Z");
  EXPECT_EQ(read->perfect, 120);
  EXPECT_EQ(read->miss, 5);
  EXPECT_DOUBLE_EQ(read->errorMs, 14.25);
  EXPECT_DOUBLE_EQ(read->meanErrorMs, -3.5);
  EXPECT_EQ(read->audioOffsetMs, -120);
  EXPECT_DOUBLE_EQ(read->outputLatencyMs, 21.33);
  EXPECT_EQ(songOf(*read), "");

  // Another song's, by its folder's name.
  const PlayRecord named = withSong(play("2027-01-02T20:18:39Z", 300, 20, 5, 5, 14.25), "Brook at Dusk (v2) \xC3\xA9");
  const std::string namedLine = lineOf(named);
  // These counts add up to 330. That is no play of the built-in song, whose counts must make 150,
  // but it is allowed once the tenth column names another song.
  EXPECT_EQ(namedLine, "2027-01-02T20:18:39Z\t300\t20\t5\t5\t14.25\t0.00\t0\t0.00\tBrook at Dusk (v2) \xC3\xA9\n");
  const std::optional<PlayRecord> namedRead = readPlayLine(std::string_view(namedLine).substr(0, namedLine.size() - 1));
  ASSERT_TRUE(namedRead);
  EXPECT_EQ(songOf(*namedRead), "Brook at Dusk (v2) \xC3\xA9");
  EXPECT_EQ(namedRead->perfect, 300);

  // At every field's widest it still fits its line and reads back.
  for (const PlayRecord& widest : {play("9999-12-31T23:59:59Z", 150, 0, 0, 0, 1e300, -1e300, -1000, 1e300),
                                   withSong(play("9999-12-31T23:59:59Z", 10000, 0, 0, 0, 1e300, -1e300, -1000, 1e300),
                                            std::string(maxSongNameLength, '\xFF'))}) {
    // The reader turns down a number of 40 digits, as the test of damaged lines shows, so 1e300
    // cannot stand in the line in full. The round trip holds only while the writer bounds such a
    // value to something the reader takes, and writes that same text again from what was read.
    const std::string wide = lineOf(widest);
    const std::optional<PlayRecord> back = readPlayLine(std::string_view(wide).substr(0, wide.size() - 1));
    ASSERT_TRUE(back) << wide;
    EXPECT_EQ(lineOf(*back), wide);
  }
}

TEST(RecordsTextTest, TheSongColumnNamesThePlaysSong) {
  // Nine columns with no tab after them. Each case adds its own tail, so an empty tail means no
  // song column at all, while a lone tab means a song column that is empty.
  const std::string songless = "2027-01-02T20:18:39Z\t100\t30\t10\t10\t14.25\t-3.50\t-120\t21.33";
  struct Case {
    const char* what;
    std::string after;                // the line after its ninth column
    std::optional<std::string> song;  // none: the line is damaged
  };
  // A carriage return at the very end belongs to the line end and is dropped, but one inside the
  // name damages the line. The zero byte's case gives its length, 8, because a string made from
  // the bare literal would stop at the zero and test the name "Mea" instead.
  const std::vector<Case> cases{
      {"no song column: a line of an earlier version, the built-in song's", "", ""},
      {"an empty song: the built-in song's", "\t", ""},
      {"an empty song, then a newer version's columns", "\t\tgrade\t1.5", ""},
      {"a song", "\tMeadow", "Meadow"},
      {"spaces, punctuation and UTF-8 as they are", "\t My Song - \xC3\xA9t\xC3\xA9 #2 ",
       " My Song - \xC3\xA9t\xC3\xA9 #2 "},
      {"a Windows line end is not the name's", "\tMeadow\r", "Meadow"},
      {"a song, then a newer version's columns, read by the first ten", "\tMeadow\tgrade\t1.5", "Meadow"},
      {"255 bytes", "\t" + std::string(255, 'n'), std::string(255, 'n')},
      {"256 bytes: no folder's name", "\t" + std::string(256, 'n'), std::nullopt},
      {"a control byte", "\tMea\x01dow", std::nullopt},
      {"the last control byte", "\tMeadow\x1F", std::nullopt},
      {"DEL", "\t\x7FMeadow", std::nullopt},
      {"a carriage return inside", "\tMea\rdow", std::nullopt},
      {"a line feed inside", "\tMea\ndow", std::nullopt},
      {"a zero byte", std::string("\tMea\0dow", 8), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<PlayRecord> read = readPlayLine(songless + c.after);
    // Fatal on purpose: if a damaged line were read as a play, the checks below would take the
    // value of a song that the case does not have.
    ASSERT_EQ(read.has_value(), c.song.has_value());
    if (read) {
      EXPECT_EQ(songOf(*read), *c.song);
      EXPECT_EQ(read->perfect, 100);
      EXPECT_DOUBLE_EQ(read->outputLatencyMs, 21.33);
    }
  }
}

TEST(RecordsTextTest, TheBuiltInSongsCountsAddUpToItsChartAnotherSongsToOneToTenThousand) {
  struct Case {
    const char* counts;
    const char* song;  // the song column's text; nullptr: none, as an earlier version wrote
    bool isPlay;
  };
  // The bounds for a named song are tried at 0, 1, 10000 and 10001, the last both in one count and
  // as the sum 9999 + 1 + 1. 65536 with one Miss catches a count cut to 16 bits: it would turn
  // into 0, and the sum of 1 would pass.
  const Case cases[] = {
      {"150\t0\t0\t0", nullptr, true},     {"120\t20\t5\t4", nullptr, false},
      {"120\t20\t5\t6", nullptr, false},   {"0\t0\t0\t150", "", true},
      {"120\t20\t5\t4", "", false},        {"120\t20\t5\t6", "", false},
      {"0\t0\t0\t1", "Meadow", true},      {"0\t0\t0\t0", "Meadow", false},
      {"120\t20\t5\t4", "Meadow", true},   {"120\t20\t5\t6", "Meadow", true},
      {"10000\t0\t0\t0", "Meadow", true},  {"2500\t2500\t2500\t2500", "Meadow", true},
      {"0\t0\t0\t10000", "Meadow", true},  {"9999\t0\t1\t1", "Meadow", false},
      {"10001\t0\t0\t0", "Meadow", false}, {"0\t0\t0\t10001", "Meadow", false},
      {"65536\t0\t0\t1", "Meadow", false},
  };
  for (const Case& c : cases) {
    // With no song even the tab is left out, which gives the nine-column line. An empty song still
    // adds its tab and so makes ten columns.
    const std::string line = std::string("2027-01-02T20:18:39Z\t") + c.counts + "\t14.25\t-3.50\t-120\t21.33" +
                             (c.song == nullptr ? "" : std::string("\t") + c.song);
    EXPECT_EQ(readPlayLine(line).has_value(), c.isPlay) << line;
  }
}

TEST(RecordsTextTest, TheErrorFigureIsWrittenAsTheResultsShowIt) {
  // `game` is shared by the whole test program; it is put back to its initial value so that
  // nothing an earlier test left in it can play a part here.
  game = GameState{};
  // A fixed seed gives the same 20,000 values on every run, so a failure can be repeated from the
  // value it prints.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> spread(0.0, 70.0);
  // Values at or near the half between two hundredths, where two ways of rounding are likeliest to
  // part. Some, such as 0.125, are exact in binary; others, such as 2.675, are stored a little to
  // one side.
  std::vector<double> values{0.0, 0.005, 0.125, 2.675, 9.995, 12.344, 66.666, 99.995};
  for (int i = 0; i < 20000; ++i) {
    values.push_back(spread(random));
  }
  for (const double value : values) {
    const std::string line = lineOf(play("2027-01-02T20:18:39Z", 150, 0, 0, 0, value));
    std::string shown = formatMilliseconds(value);
    shown.resize(shown.size() - 3);  // " ms"
    // The three zero counts with the tabs around them are 7 characters, so the figure starts 7
    // past where they are found: in "150\t0\t0\t0\t0.13\t" that is the "0.13". One character more
    // than the shown text is compared, the tab, so a figure with extra digits fails too.
    ASSERT_EQ(line.substr(line.find("\t0\t0\t0\t") + 7).substr(0, shown.size() + 1), shown + "\t") << value;
  }
}

// Most cases change one thing in a line that is otherwise good, so that only the rule under test
// can turn it down. The few lines that must still read as plays mark how far the reader's
// tolerance goes.
TEST(RecordsTextTest, ADamagedLineReadsAsNoPlay) {
  const std::string good = "2027-01-02T20:18:39Z\t120\t20\t5\t5\t14.25\t-3.50\t-120\t21.33";
  struct Case {
    const char* what;
    std::string line;
    bool isPlay;
  };
  // Some of the numbers are picked to slip past a weaker check. 65686 is 65536 + 150, so a count
  // cut to 16 bits would read as a perfect 150; -1 and 151 add up to 150, so only the sign is
  // wrong. Cutting 5 characters off the good line removes "21.33" and leaves its tab, so the ninth
  // column is there but empty.
  const std::vector<Case> cases{
      {"good", good, true},
      {"a Windows line end", good + "\r", true},
      {"more columns, from a newer version", good + "\tA\t1.5", true},
      {"whole numbers where decimals may be", "2027-01-02T20:18:39Z\t150\t0\t0\t0\t14\t-3\t0\t21", true},
      {"a leap day", "2028-02-29T23:59:59Z\t150\t0\t0\t0\t1.00\t0.00\t0\t0.00", true},
      {"empty", "", false},
      {"a column short", "2027-01-02T20:18:39Z\t120\t20\t5\t5\t14.25\t-3.50\t-120", false},
      {"an empty last column", good.substr(0, good.size() - 5), false},
      {"spaces for tabs", "2027-01-02T20:18:39Z 120 20 5 5 14.25 -3.50 -120 21.33", false},
      {"the counts add up to 149", "2027-01-02T20:18:39Z\t120\t20\t5\t4\t14.25\t-3.50\t-120\t21.33", false},
      {"the counts add up to 151", "2027-01-02T20:18:39Z\t120\t20\t5\t6\t14.25\t-3.50\t-120\t21.33", false},
      {"a count past the notes", "2027-01-02T20:18:39Z\t65686\t0\t0\t0\t14.25\t-3.50\t-120\t21.33", false},
      {"a negative count", "2027-01-02T20:18:39Z\t-1\t151\t0\t0\t14.25\t-3.50\t-120\t21.33", false},
      {"a count with a sign", "2027-01-02T20:18:39Z\t+120\t20\t5\t5\t14.25\t-3.50\t-120\t21.33", false},
      {"no leap day in 2027", "2027-02-29T20:18:39Z\t120\t20\t5\t5\t14.25\t-3.50\t-120\t21.33", false},
      {"the 13th month", "2027-13-02T20:18:39Z\t120\t20\t5\t5\t14.25\t-3.50\t-120\t21.33", false},
      {"the 24th hour", "2027-01-02T24:00:00Z\t120\t20\t5\t5\t14.25\t-3.50\t-120\t21.33", false},
      {"a time without its zone", "2027-01-02T20:18:39\t120\t20\t5\t5\t14.25\t-3.50\t-120\t21.33", false},
      {"a negative error figure", "2027-01-02T20:18:39Z\t120\t20\t5\t5\t-14.25\t-3.50\t-120\t21.33", false},
      {"an exponent", "2027-01-02T20:18:39Z\t120\t20\t5\t5\t1e3\t-3.50\t-120\t21.33", false},
      {"nan", "2027-01-02T20:18:39Z\t120\t20\t5\t5\tnan\t-3.50\t-120\t21.33", false},
      {"a decimal point alone", "2027-01-02T20:18:39Z\t120\t20\t5\t5\t14.\t-3.50\t-120\t21.33", false},
      {"a decimal comma", "2027-01-02T20:18:39Z\t120\t20\t5\t5\t14,25\t-3.50\t-120\t21.33", false},
      {"an offset past the settings' range", "2027-01-02T20:18:39Z\t120\t20\t5\t5\t14.25\t-3.50\t-1001\t21.33", false},
      {"a negative latency", "2027-01-02T20:18:39Z\t120\t20\t5\t5\t14.25\t-3.50\t-120\t-21.33", false},
      {"a number too long to be ours",
       "2027-01-02T20:18:39Z\t120\t20\t5\t5\t" + std::string(40, '1') + "\t-3.50\t-120\t21.33", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readPlayLine(c.line).has_value(), c.isPlay);
  }
}

TEST(RecordsTextTest, TheTimeIsTheCivilDateInUtc) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  };
  // The moments where calendar arithmetic tends to slip. -1 needs division that rounds down, as
  // rounding towards zero would land in 1970. The year 2000 has a 29 February because 400 divides
  // it; 2100 has none, though 4 divides it. 253402300799 is the last second that a four-digit year
  // can hold.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},          {-1, "1969-12-31T23:59:59Z"},
      {951868799, "2000-02-29T23:59:59Z"},  {1798921119, "2027-01-02T20:18:39Z"},
      {4107542400, "2100-03-01T00:00:00Z"}, {253402300799, "9999-12-31T23:59:59Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(utcTimeText(c.seconds).data()), c.text) << c.seconds;
  }
  // And as the C library's calendar has it, across its range.
  std::mt19937_64 random(11);
  std::uniform_int_distribution<std::int64_t> moments(-62135596800, 253402300799);  // years 1 to 9999
  for (int i = 0; i < 100000; ++i) {
    const std::time_t moment = moments(random);
    std::tm civil{};
    // gmtime_r fills the caller's own struct and returns null for a moment it cannot express, so a
    // null must stop the test before `civil` is used.
    ASSERT_NE(gmtime_r(&moment, &civil), nullptr);
    // Six ints of 32 bits at their widest take 11 characters each, which with 6 separators and the
    // closing zero makes 73, so snprintf cuts nothing off whatever the values are.
    std::array<char, 80> expected{};
    std::snprintf(expected.data(), expected.size(), "%04d-%02d-%02dT%02d:%02d:%02dZ", civil.tm_year + 1900,
                  civil.tm_mon + 1, civil.tm_mday, civil.tm_hour, civil.tm_min, civil.tm_sec);
    ASSERT_EQ(std::string(utcTimeText(moment).data()), expected.data()) << moment;
  }
  // The clock's reading now, to the second it was read in. On the same clock:
  // std::time reads a coarser one, which can still be in the second before.
  const auto secondsNow = [] {
    // floor and not a plain cast, so that the second is the one the moment lies in, the same
    // rounding for moments before 1970 as after.
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()).time_since_epoch().count();
  };
  // The clock is read before and after the call, because the second may turn in between. The text
  // must match one of the two readings; comparing with one alone would fail now and then.
  const std::int64_t before = secondsNow();
  const std::string now = timeNowUtc().data();
  const std::int64_t after = secondsNow();
  EXPECT_TRUE(now == utcTimeText(before).data() || now == utcTimeText(after).data()) << now;
}

// A scratch folder, and the environment pointed into it.
class RecordsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the six X's in place, so it needs a string of its
    // own that can be changed. `scratch` takes the name only after the call has succeeded.
    std::string pattern = (fs::temp_directory_path() / "bramblebeat-records-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
    // Both variables are saved before either is changed; TearDown puts them back, so a later test
    // in the same process sees the environment it would have had.
    saveVariable("XDG_DATA_HOME", savedData);
    saveVariable("HOME", savedHome);
    // Neither folder exists yet: a test that keeps a play without calling writeFile also checks
    // that keepPlay makes the folders it needs.
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    setenv("HOME", (scratch / "home").c_str(), 1);
  }

  void TearDown() override {
    restoreVariable("XDG_DATA_HOME", savedData);
    restoreVariable("HOME", savedHome);
    fs::remove_all(scratch);
  }

  // Built from `scratch` and not from the environment, so it names the place under XDG_DATA_HOME
  // even in a test that has unset that variable.
  [[nodiscard]] fs::path filePath() const { return scratch / "data" / "bramblebeat" / "plays.tsv"; }

  void writeFile(const std::string& contents) const {
    // An ofstream makes no folders, so they come first; folders that are already there are no
    // error.
    fs::create_directories(filePath().parent_path());
    // The stream is a temporary, closed at the end of the statement, so the whole text is in the
    // file before the next call reads it. Whatever the file held is replaced, and binary mode
    // keeps "\r\n" as given.
    std::ofstream(filePath(), std::ios::binary) << contents;
  }

  [[nodiscard]] std::string readFile() const {
    // A file that cannot be opened gives an empty string and no failure. Callers for whom that
    // matters ask fs::is_regular_file first.
    std::ifstream in(filePath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  [[nodiscard]] std::vector<std::string> folderNames() const {
    std::vector<std::string> names;
    // The order in which a folder lists its entries is not set, so comparing the result with a
    // list is sound only where a single name is expected.
    for (const auto& entry : fs::directory_iterator(filePath().parent_path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // keepPlay, with what it wrote on standard error.
  static std::optional<PlayRecord> keep(const PlayRecord& record, std::string& err) {
    // The capture takes the whole process's standard error, and only one may be open at a time. It
    // is closed straight after the call, so `err` holds what keepPlay wrote and nothing of the
    // test's own.
    testing::internal::CaptureStderr();
    const std::optional<PlayRecord> best = keepPlay(record);
    err = testing::internal::GetCapturedStderr();
    return best;
  }

  // keepPlay in a child process that cannot write where root could: as
  // nobody when the test runs as root. The best's line, or "none", and what
  // it wrote on standard error.
  [[nodiscard]] std::string keepAsAnotherUser(const PlayRecord& record, std::string& err) const {
    const fs::path errFile = scratch / "stderr";
    const fs::path bestFile = scratch / "best";
    // Both files are opened before the fork. The child inherits the open descriptors and can still
    // write to them after it has given up root's rights, when it could no longer open files with
    // mode 0600 by name.
    const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int bestFd = ::open(bestFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t child = fork();
    if (child == 0) {
      constexpr uid_t nobody = 65534;
      dup2(errFd, STDERR_FILENO);
      // The group changes first: once the user is no longer root, the process may not change its
      // group. When the test does not run as root, the child goes on as the same user, whom the
      // folder's permissions already bind.
      if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
        _exit(2);
      }
      const std::string best = lineOf(keepPlay(record));
      // _exit ends the child without running the parent's exit handlers or flushing its copied
      // buffers, so no test output appears twice. The codes tell the failures apart in the parent:
      // 2 when the rights could not be dropped, 3 when the best's line was not written whole.
      _exit(write(bestFd, best.data(), best.size()) == static_cast<ssize_t>(best.size()) ? 0 : 3);
    }
    int status = 0;
    // The files are read only after the child has ended, so both are complete by then.
    waitpid(child, &status, 0);
    ::close(errFd);
    ::close(bestFd);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream errIn(errFile);
    err = {std::istreambuf_iterator<char>(errIn), std::istreambuf_iterator<char>()};
    std::ifstream bestIn(bestFile);
    return {std::istreambuf_iterator<char>(bestIn), std::istreambuf_iterator<char>()};
  }

  fs::path scratch;

 private:
  static void saveVariable(const char* name, std::optional<std::string>& saved) {
    // The value is copied into a string, because the text getenv points to may change with the
    // next setenv. An unset variable is stored as nullopt, distinct from one that is set but
    // empty, so each comes back as it was.
    const char* value = std::getenv(name);
    saved = value == nullptr ? std::nullopt : std::optional<std::string>(value);
  }
  static void restoreVariable(const char* name, const std::optional<std::string>& saved) {
    if (saved) {
      setenv(name, saved->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  std::optional<std::string> savedData;
  std::optional<std::string> savedHome;
};

TEST_F(RecordsFileTest, TheFileLiesUnderAnAbsoluteXdgDataHomeElseUnderHome) {
  struct Case {
    const char* what;
    std::optional<std::string> data;
    std::optional<std::string> home;
    std::optional<std::string> path;  // none: no place for the file
  };
  // A value counts only when it is an absolute path. An empty or relative XDG_DATA_HOME is passed
  // over in favour of HOME, with its .local/share added, and a relative HOME leaves no place at
  // all. A trailing slash must not show up doubled in the result.
  const std::vector<Case> cases{
      {"XDG_DATA_HOME", "/x/data", "/home/p", "/x/data/bramblebeat/plays.tsv"},
      {"its trailing slash", "/x/data/", "/home/p", "/x/data/bramblebeat/plays.tsv"},
      {"a relative XDG_DATA_HOME", "data", "/home/p", "/home/p/.local/share/bramblebeat/plays.tsv"},
      {"an empty XDG_DATA_HOME", "", "/home/p/", "/home/p/.local/share/bramblebeat/plays.tsv"},
      {"no XDG_DATA_HOME", std::nullopt, "/home/p", "/home/p/.local/share/bramblebeat/plays.tsv"},
      {"a relative HOME too", "data", "home", std::nullopt},
      {"neither", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.data ? setenv("XDG_DATA_HOME", c.data->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    c.home ? setenv("HOME", c.home->c_str(), 1) : unsetenv("HOME");
    RecordsPlace place{};
    // The returned bool says whether a place was found; the array is looked at only when one is
    // expected.
    ASSERT_EQ(recordsPlace(place), c.path.has_value());
    if (c.path) {
      EXPECT_EQ(std::string(place.data()), *c.path);
    }
  }
}

// `count` plays of the chart's, each a line, the first the best of them.
std::string playLines(std::size_t count, std::size_t from = 0) {
  std::string lines;
  for (std::size_t i = from; i < from + count; ++i) {
    // Index 0 gets 150 Perfect and the others 10 to 129, so no later play can reach it: index 121,
    // for example, gets 10 + 1 = 11. Miss takes up the rest, 139 there, to keep the sum at the
    // built-in song's 150. With `from` above 0 the outstanding play is not among the lines.
    const auto perfect = static_cast<std::uint16_t>(i == 0 ? 150 : 10 + i % 120);
    // One second is added per index, so that no two lines are alike and the text shows which plays
    // were dropped.
    lines += lineOf(play(utcTimeText(1798921119 + static_cast<std::int64_t>(i)).data(), perfect, 0, 0,
                         static_cast<std::uint16_t>(150 - perfect), static_cast<double>(i % 50)));
  }
  return lines;
}

// Each case sets up one state of the file, keeps the same play and then checks three things: the
// exact warnings, the best earlier play, and the file byte for byte. Faulty lines are passed over
// when the best is sought but stay in the file, since the player may want to mend them.
TEST_F(RecordsFileTest, KeepingAPlayInEachFaultOfTheFile) {
  const std::string file = filePath().string();
  const PlayRecord newPlay = play("2027-03-04T05:06:07Z", 100, 30, 10, 10, 9.87, 1.25, -20, 15.5);
  const std::string newLine = lineOf(newPlay);
  const std::string p1 = lineOf(play("2027-01-01T10:00:00Z", 90, 40, 10, 10, 10.0));
  // Level with p3 on Perfect, ahead on Good, 40 to 39, and far behind on the error figure, 20.0 to
  // 1.0. That p2 is the best shows that the counts decide before the error does.
  const std::string p2 = lineOf(play("2027-01-01T11:00:00Z", 95, 40, 10, 5, 20.0));  // the best
  const std::string p3 = lineOf(play("2027-01-01T12:00:00Z", 95, 39, 11, 5, 1.0));
  // Its tenth column is empty, so it is the built-in song's, and two columns follow that this
  // version does not know. The best is given without them, but the file must keep them.
  const std::string newer = "2027-01-01T13:00:00Z\t149\t1\t0\t0\t3.00\t0.50\t0\t20.00\t\tS\t98.5\n";
  std::string damaged25;
  std::string warnings25;
  for (int i = 0; i < 25; ++i) {
    damaged25 += "garbage\n";
    if (i < 20) {
      warnings25 += "warning: " + file + " line " + std::to_string(i + 3) + " is damaged; it is skipped\n";
    }
  }
  // Puts a carriage return before the line feed; the line given must end with one.
  const auto crlf = [](const std::string& line) { return line.substr(0, line.size() - 1) + "\r\n"; };
  // An earlier version's file: its header without the song's column, its lines with nine columns.
  const std::string songless = std::string(songlessRecordsHeader) + "\n";
  const std::string oldLines =
      "2027-01-01T10:00:00Z\t90\t40\t10\t10\t10.00\t0.00\t0\t0.00\n"
      "2027-01-01T11:00:00Z\t95\t40\t10\t5\t20\t-1.5\t7\t3\r\n"
      "2027-01-01T12:00:00Z\t95\t39\t11\t5\t1.00\t0.00\t0\t0.00\n"
      "2027-01-01T13:00:00Z\t95\t40\t10\n";
  const std::string oldBest = "2027-01-01T11:00:00Z\t95\t40\t10\t5\t20.00\t-1.50\t7\t3.00\t\n";
  const std::string manyPlays = playLines(10001);
  // Two lines are skipped: 10,001 plays and the new one make 10,002, two more than are kept. The
  // first of the two is the best of all, and it must still be given although it leaves the file in
  // the same step.
  const std::string newestKept = manyPlays.substr(manyPlays.find('\n', manyPlays.find('\n') + 1) + 1);
  struct Case {
    const char* what;
    std::function<void()> make;  // the file or folder before the play is kept
    std::string warnings;
    std::string best;                  // its line, or "none"
    std::optional<std::string> after;  // the file after; none when it is as it was
    bool asAnotherUser = false;        // whom root's rights would let write anyway
  };
  const std::vector<Case> cases{
      {"missing: the first play", [] {}, "", "none", header + newLine},
      {"header only", [&] { writeFile(header); }, "", "none", header + newLine},
      {"header only, its line end lost", [&] { writeFile(std::string(recordsHeader)); }, "", "none", header + newLine},
      {"empty", [&] { writeFile(""); }, "", "none", header + newLine},
      {"plays", [&] { writeFile(header + p1 + p2 + p3); }, "", p2, header + p1 + p2 + p3 + newLine},
      {"a damaged line: skipped, and kept for the player to mend",
       [&] { writeFile(header + p1 + "2027-01-01T11:00:00Z\t95\t40\t10\n" + p3); },
       "warning: " + file + " line 3 is damaged; it is skipped\n", p3,
       header + p1 + "2027-01-01T11:00:00Z\t95\t40\t10\n" + p3 + newLine},
      {"many damaged lines: the first twenty named", [&] { writeFile(header + p1 + damaged25); },
       warnings25 + "warning: " + file + " has 5 more damaged lines; they are skipped\n", p1,
       header + p1 + damaged25 + newLine},
      {"a line from a newer version with more columns, kept whole",
       [&] { writeFile(std::string(recordsHeader) + "\tgrade\tpercent\n" + p1 + newer); }, "",
       "2027-01-01T13:00:00Z\t149\t1\t0\t0\t3.00\t0.50\t0\t20.00\t\n",
       std::string(recordsHeader) + "\tgrade\tpercent\n" + p1 + newer + newLine},
      {"no header: one is put first", [&] { writeFile(p1 + p2); }, "", p2, header + p1 + p2 + newLine},
      {"an earlier version's header: the song's column named in it, its lines kept as they were",
       [&] { writeFile(songless + oldLines); }, "warning: " + file + " line 5 is damaged; it is skipped\n", oldBest,
       header + oldLines + newLine},
      {"an earlier version's header with a Windows line end", [&] { writeFile(crlf(songless) + oldLines); },
       "warning: " + file + " line 5 is damaged; it is skipped\n", oldBest, crlf(header) + oldLines + newLine},
      {"Windows line ends, the last cut short",
       [&] { writeFile(crlf(header) + crlf(p1) + p2.substr(0, p2.size() - 1)); }, "", p2,
       crlf(header) + crlf(p1) + p2 + newLine},
      {"blank lines pass without a word", [&] { writeFile(header + "\n" + p1 + "\r\n"); }, "", p1,
       header + "\n" + p1 + "\r\n" + newLine},
      {"10,000 plays and one: the newest 10,000 kept, the best of all given", [&] { writeFile(header + manyPlays); },
       "", manyPlays.substr(0, manyPlays.find('\n') + 1), header + newestKept + newLine},
      {"the file is a folder", [&] { fs::create_directories(filePath() / "inside"); },
       "warning: cannot read " + file + " (Is a directory); the play is not kept\n", "none", std::nullopt},
      {"the data folder is a file", [&] { std::ofstream(scratch / "data") << p1; },
       "warning: cannot read " + file + " (Not a directory); the play is not kept\n", "none", std::nullopt},
      {"too long to be the game's",
       [&] {
         // The size is set to one byte over the limit, which fills the rest of the file with
         // zeros. The warning must be about the length alone, without a word about damaged lines.
         writeFile(header + p1);
         fs::resize_file(filePath(), maxRecordsSize + 1);
       },
       "warning: " + file + " is longer than 16777216 bytes, no plays of the game's; the play is not kept\n", "none",
       std::nullopt},
      {"an unwritable folder: the best is still given",
       [&] {
         // The order matters: the file is written while its folder is still writable, and that
         // folder is closed last. The folders above get 0755 because mkdtemp makes `scratch` with
         // 0700, which would keep another user from reaching the file at all; with the file
         // readable and only its folder unwritable, reading works and writing fails.
         writeFile(header + p1 + p2);
         fs::permissions(scratch, fs::perms(0755));
         fs::permissions(scratch / "data", fs::perms(0755));
         fs::permissions(filePath(), fs::perms(0644));
         fs::permissions(filePath().parent_path(), fs::perms(0555));
       },
       "warning: cannot write " + file + " (Permission denied); the play is not kept\n", p2, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case may leave the folder without write permission, and then only root could delete what
    // is in it. fs::exists gives false, and does not throw, when the data folder of the case
    // before is a plain file.
    if (fs::exists(filePath().parent_path())) {
      fs::permissions(filePath().parent_path(), fs::perms(0700));
    }
    fs::remove_all(scratch / "data");
    c.make();
    // Only a regular file is read. In the cases where a folder stands in its place, both readings
    // are empty strings and compare equal.
    const std::string before = fs::is_regular_file(filePath()) ? readFile() : "";
    std::string err;
    const std::string best = c.asAnotherUser ? keepAsAnotherUser(newPlay, err) : lineOf(keep(newPlay, err));
    EXPECT_EQ(err, c.warnings);
    EXPECT_EQ(best, c.best);
    const std::string now = fs::is_regular_file(filePath()) ? readFile() : "";
    EXPECT_EQ(now, c.after ? *c.after : before);
    // Left out where the path above the file is no folder, or where plays.tsv is itself a folder:
    // there the list would say nothing about leftovers.
    if (fs::is_directory(filePath().parent_path()) && !fs::is_directory(filePath())) {
      EXPECT_EQ(folderNames(), std::vector<std::string>{"plays.tsv"});  // no new file left beside it
    }
  }
  // The same for the last case, as the loop opens the folder again only before a further one.
  // TearDown can then delete the scratch folder.
  fs::permissions(filePath().parent_path(), fs::perms(0700));
}

TEST_F(RecordsFileTest, NoPlaceGivesOneWarning) {
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  std::string err;
  // False means an optional without a play: with no place for the file there is no earlier play to
  // give either.
  EXPECT_FALSE(keep(play("2027-03-04T05:06:07Z", 150, 0, 0, 0, 1.0), err));
  EXPECT_EQ(err,
            "warning: no folder for the plays: neither XDG_DATA_HOME nor HOME is an absolute path; "
            "the play is not kept\n");
}

TEST_F(RecordsFileTest, APlayThatWouldReadBackDamagedIsNotKept) {
  writeFile(header);
  std::string err;
  // 100 + 30 + 10 + 9 is 149, and a play without a song must make 150. The line is checked as a
  // reader would see it before it is kept, so the game does not write lines that it would call
  // damaged on the next read.
  EXPECT_FALSE(keep(play("2027-03-04T05:06:07Z", 100, 30, 10, 9, 1.0), err));
  EXPECT_EQ(err,
            "warning: the play \"2027-03-04T05:06:07Z\t100\t30\t10\t9\t1.00\t0.00\t0\t0.00\t\" would read back "
            "damaged; it is not kept\n");
  EXPECT_EQ(readFile(), header);
}

// Songs are the same only when their names match byte for byte: a small first letter or a space at
// the end makes another song, and the beginning of a name matches nothing. For "Meadow" two plays
// have 200 Perfect, and the smaller error, 2.00 against 3.00, decides for the one at 13:00.
TEST_F(RecordsFileTest, TheBestGivenIsTheBestEarlierPlayOfTheSameSong) {
  const std::string earlier = header + lineOf(play("2027-01-01T10:00:00Z", 140, 10, 0, 0, 5.0)) +
                              // an earlier version's line: the built-in song's, and its best
                              "2027-01-01T10:30:00Z\t145\t5\t0\t0\t9.00\t0.00\t0\t0.00\n" +
                              lineOf(withSong(play("2027-01-01T11:00:00Z", 200, 0, 0, 0, 3.0), "Meadow")) +
                              lineOf(withSong(play("2027-01-01T12:00:00Z", 190, 10, 0, 0, 1.0), "Meadow")) +
                              lineOf(withSong(play("2027-01-01T13:00:00Z", 200, 0, 0, 0, 2.0), "Meadow")) +
                              lineOf(withSong(play("2027-01-01T14:00:00Z", 50, 0, 0, 0, 1.0), "meadow")) +
                              lineOf(withSong(play("2027-01-01T15:00:00Z", 10, 0, 0, 0, 1.0), "Meadow "));
  struct Case {
    const char* song;
    std::string best;  // its line, or "none"
  };
  const std::vector<Case> cases{
      {"", "2027-01-01T10:30:00Z\t145\t5\t0\t0\t9.00\t0.00\t0\t0.00\t\n"},
      {"Meadow", "2027-01-01T13:00:00Z\t200\t0\t0\t0\t2.00\t0.00\t0\t0.00\tMeadow\n"},
      {"meadow", "2027-01-01T14:00:00Z\t50\t0\t0\t0\t1.00\t0.00\t0\t0.00\tmeadow\n"},
      {"Meadow ", "2027-01-01T15:00:00Z\t10\t0\t0\t0\t1.00\t0.00\t0\t0.00\tMeadow \n"},
      {"Mead", "none"},
      {"Brook", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.song);
    // Written afresh for each song; otherwise the play kept in one case would be an earlier play
    // in the next.
    writeFile(earlier);
    // The counts make 150, so the same play is valid both without a song and with any of the
    // names.
    const PlayRecord newPlay = withSong(play("2027-03-04T05:06:07Z", 100, 30, 10, 10, 9.87), c.song);
    std::string err;
    EXPECT_EQ(lineOf(keep(newPlay, err)), c.best);
    EXPECT_EQ(err, "");
    EXPECT_EQ(readFile(), earlier + lineOf(newPlay));
  }
}

TEST_F(RecordsFileTest, AnEarlierVersionsHeaderIsRewrittenOnceItsLinesNever) {
  // Whole numbers where the game writes decimals, and nine columns: if the line were ever written
  // anew from what was read, the text in the file would differ.
  const std::string oldLine = "2027-01-01T10:00:00Z\t90\t40\t10\t10\t10\t0\t0\t0\n";
  writeFile(std::string(songlessRecordsHeader) + "\n" + oldLine);
  std::string err;
  const PlayRecord first = withSong(play("2027-03-04T05:06:07Z", 100, 30, 10, 10, 9.87), "Meadow");
  EXPECT_FALSE(keep(first, err));  // the earlier lines are the built-in song's
  // This second play finds the current header above a line of nine columns. That line must still
  // be read as the built-in song's, whatever the header says, and is given as the best with its
  // numbers in the full form.
  const PlayRecord second = play("2027-03-04T05:09:07Z", 100, 30, 10, 10, 9.87);
  EXPECT_EQ(lineOf(keep(second, err)), "2027-01-01T10:00:00Z\t90\t40\t10\t10\t10.00\t0.00\t0\t0.00\t\n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(readFile(), header + oldLine + lineOf(first) + lineOf(second));
}

// Runs the same lines under both headers, since the reading goes by each line's own columns and
// not by the header. The damaged line must cost only itself, and the file must come out byte for
// byte as it was.
TEST_F(RecordsFileTest, TheBestOfEachSongSortedByNameFromEitherHeaderWithNothingWritten) {
  const std::string plays =
      lineOf(play("2027-01-01T10:00:00Z", 140, 10, 0, 0, 5.0)) +
      "2027-01-01T10:30:00Z\t145\t5\t0\t0\t9.00\t0.00\t0\t0.00\n" +  // an earlier version's: the built-in song's
      lineOf(withSong(play("2027-01-01T11:00:00Z", 200, 0, 0, 0, 3.0), "Meadow")) + "garbage\n" +
      lineOf(withSong(play("2027-01-01T12:00:00Z", 90, 0, 0, 0, 1.0), "Brook")) +
      lineOf(withSong(play("2027-01-01T13:00:00Z", 200, 0, 0, 0, 2.0), "Meadow")) +
      lineOf(withSong(play("2027-01-01T14:00:00Z", 200, 0, 0, 0, 2.0), "Meadow")) +  // level: the first stays
      lineOf(withSong(play("2027-01-01T15:00:00Z", 10, 0, 0, 0, 1.0), "\xC3\x89t\xC3\xA9")) +
      "2027-01-01T16:00:00Z\t99\t0\t0\t0\t1.00\t0.00\t0\t0.00\tBrook\tgrade\t1.5\n" +  // a newer version's
      lineOf(withSong(play("2027-01-01T17:00:00Z", 1, 0, 0, 0, 1.0), "brook"));
  // By the names' bytes: capitals before small letters, UTF-8 after both.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"", "2027-01-01T10:30:00Z"},
      {"Brook", "2027-01-01T16:00:00Z"},
      {"Meadow", "2027-01-01T13:00:00Z"},
      {"brook", "2027-01-01T17:00:00Z"},
      {"\xC3\x89t\xC3\xA9", "2027-01-01T15:00:00Z"},
  };
  for (const std::string_view first : {recordsHeader, songlessRecordsHeader}) {
    SCOPED_TRACE(first);
    const std::string file = std::string(first) + "\n" + plays;
    writeFile(file);
    testing::internal::CaptureStderr();
    const std::vector<SongBest> bests = bestOfEachSong();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: " + filePath().string() + " line 5 is damaged; it is skipped\n");
    EXPECT_EQ(readFile(), file);
    std::vector<std::pair<std::string, std::string>> got;
    for (const SongBest& best : bests) {
      // Name and time are enough to tell which play won, since each play in the file has a time of
      // its own.
      got.emplace_back(best.song(), best.play.time.data());
    }
    EXPECT_EQ(got, expected);
    for (const auto& [song, time] : expected) {
      const SongBest* found = findSongBest(bests, song);
      ASSERT_NE(found, nullptr) << song;
      EXPECT_EQ(std::string(found->play.time.data()), time);
    }
    // Names that are not in the list, placed all over its order: just before and just after
    // "Meadow", between two others, and past the end. A search that returns the nearest entry
    // without comparing the whole name would fail here.
    for (const char* none : {"Mead", "Meadow ", "meadow", "Zzz", "\xFF"}) {
      EXPECT_EQ(findSongBest(bests, none), nullptr) << none;
    }
  }
  EXPECT_EQ(findSongBest({}, ""), nullptr);
}

TEST_F(RecordsFileTest, NoBestOfEachSongWhenThePlaysCannotBeRead) {
  const std::string file = filePath().string();
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string warnings;
  };
  const std::vector<Case> cases{
      {"no plays kept yet", [] {}, ""},
      {"the header only", [&] { writeFile(header); }, ""},
      {"the file is a folder", [&] { fs::create_directories(filePath() / "inside"); },
       "warning: cannot read " + file + " (Is a directory); no best plays are read\n"},
      {"no place for it",
       [] {
         unsetenv("XDG_DATA_HOME");
         unsetenv("HOME");
       },
       "warning: no folder for the plays: neither XDG_DATA_HOME nor HOME is an absolute path; no best plays are "
       "read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both variables are set again for each case, because a case may unset them, and the data
    // folder is removed so that no case sees another's file.
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    setenv("HOME", (scratch / "home").c_str(), 1);
    fs::remove_all(scratch / "data");
    c.make();
    // Noted after the case has made its files and before the call, so that a folder made by the
    // reading itself shows up.
    const bool hadFolder = fs::exists(scratch / "data");
    const std::string before = fs::is_regular_file(filePath()) ? readFile() : "";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(bestOfEachSong().empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warnings);
    // Nothing written, not even a folder.
    EXPECT_EQ(fs::exists(scratch / "data"), hadFolder);
    EXPECT_EQ(fs::is_regular_file(filePath()) ? readFile() : "", before);
  }
}

TEST_F(RecordsFileTest, APlayOfASongNoFolderMayNameIsNotKept) {
  const std::string before = header + lineOf(play("2027-01-01T10:00:00Z", 90, 40, 10, 10, 10.0));
  const PlayRecord base = play("2027-03-04T05:06:07Z", 100, 30, 10, 10, 9.87);
  struct Case {
    const char* what;
    std::string song;
  };
  // The control bytes are refused from 0x01 up to 0x1F, and so is 0x7F. A tab or a line feed would
  // do the most harm, as the rest of the name would be read as another column or another line. The
  // name of 256 bytes fills the whole array, so its end cannot be found by a zero.
  const std::vector<Case> cases{
      {"a tab: the line would gain a column", "Mea\tdow"},
      {"a line feed: the line would split", "Meadow\n"},
      {"a carriage return", "Mea\rdow"},
      {"a control byte", "\x01Meadow"},
      {"the last control byte", "\x1FMeadow"},
      {"DEL", "Meadow\x7F"},
      {"256 bytes, no zero after them", std::string(maxSongNameLength + 1, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(before);
    std::string err;
    EXPECT_FALSE(keep(withSong(base, c.song), err));
    EXPECT_EQ(err,
              "warning: the play's song has a name no song folder may have (a control byte, or more than 255 bytes); "
              "the play is not kept\n");
    EXPECT_EQ(readFile(), before);
  }
  // The longest name a folder may have, of any bytes it may hold, is kept.
  std::string longest(maxSongNameLength, '\x80');
  // The ends are the nearest allowed neighbours of the refused bytes: a space, 0x20, follows 0x1F,
  // '~' is 0x7E, just below DEL, and the 0x80 bytes between them start just above it. A check that
  // is off by one in either direction fails.
  longest.front() = ' ';
  longest.back() = '~';
  std::string err;
  keep(withSong(base, longest), err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(readFile(), before + "2027-03-04T05:06:07Z\t100\t30\t10\t10\t9.87\t0.00\t0\t0.00\t" + longest + "\n");
}

TEST_F(RecordsFileTest, EachPlayIsKeptAfterTheOthersAndTheNewestTenThousandStay) {
  // One play below the cap, so the first play kept fills the file to exactly 10,000 and the second
  // is the first to push one out.
  const std::string many = playLines(maxKeptPlays - 1);
  writeFile(header + many);
  std::string err;
  // The 10,000th play: nothing goes yet.
  const PlayRecord first = play("2027-03-04T05:06:07Z", 100, 30, 10, 10, 9.87);
  ASSERT_TRUE(keep(first, err));
  EXPECT_EQ(readFile(), header + many + lineOf(first));
  // The next: the oldest goes.
  const PlayRecord second = play("2027-03-04T05:09:07Z", 100, 30, 10, 10, 9.80);
  const std::optional<PlayRecord> best = keep(second, err);
  EXPECT_EQ(err, "");
  // The best is the play at index 0, the very one that this call drops from the file. It must be
  // picked from all the plays read, before the oldest go.
  EXPECT_EQ(lineOf(best), lineOf(play(utcTimeText(1798921119).data(), 150, 0, 0, 0, 0.0)));
  EXPECT_EQ(readFile(), header + many.substr(many.find('\n') + 1) + lineOf(first) + lineOf(second));
}

TEST_F(RecordsFileTest, TheFileIsReplacedWholeAndOnlyThePlayerMayReadIt) {
  std::string err;
  keep(play("2027-03-04T05:06:07Z", 100, 30, 10, 10, 9.87), err);
  // A second name for the file as it is: what it names is never written again.
  const fs::path oldName = scratch / "old";
  // A hard link is a second name for the same data. If the file were written in place, the text
  // under the old name would change too; it stays only when a new file takes over the name
  // plays.tsv. The link lies outside the plays' folder, so the list of names below is not
  // disturbed.
  fs::create_hard_link(filePath(), oldName);
  const std::string before = readFile();
  keep(play("2027-03-04T05:09:07Z", 101, 30, 10, 9, 9.87), err);
  EXPECT_EQ(err, "");
  std::ifstream old(oldName, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>()), before);
  EXPECT_NE(readFile(), before);
  EXPECT_EQ(folderNames(), std::vector<std::string>{"plays.tsv"});

  // The word struct is needed, because stat is also the name of the function called on the next
  // line.
  struct stat status {};
  ASSERT_EQ(stat(filePath().c_str(), &status), 0);
  // The mask leaves the nine permission bits and drops the file type that st_mode also carries.
  EXPECT_EQ(status.st_mode & 0777U, 0600U);
  ASSERT_EQ(stat(filePath().parent_path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777U, 0700U);  // as the XDG rules ask of a folder they make
}

TEST_F(RecordsFileTest, UnderHomeWhenXdgDataHomeIsUnset) {
  unsetenv("XDG_DATA_HOME");
  std::string err;
  const PlayRecord kept = play("2027-03-04T05:06:07Z", 100, 30, 10, 10, 9.87);
  keep(kept, err);
  EXPECT_EQ(err, "");
  // The path is spelled out, as filePath() names the place under XDG_DATA_HOME, which is not used
  // here. None of these folders existed before, so keepPlay has made the whole chain below
  // `scratch`.
  std::ifstream in(scratch / "home/.local/share/bramblebeat/plays.tsv", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), header + lineOf(kept));
}

}  // namespace
