// A player's chart file: what reads (the forms of one chart, times to the
// nearest double, offsets, 10,000 notes, notes the re-press guard apart),
// every rule's refusal with its line and reason, the refusal as the player
// sees it, long lines read quickly, and charts written and read back exactly.
#include "songs/chart_text.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "songs/built_in_chart.h"
#include "state/limits.h"
#include "state/timing_windows.h"

namespace {

using namespace std::string_literals;

// The header every note case below starts with: lines 1 to 3.
const std::string head = "title = T\naudio = a.ogg\nnotes\n";

// Unwraps a successful read. A refusal is recorded as a test failure with its player-facing text,
// and an empty chart comes back so that the calling test runs on; callers that index the notes in
// a loop or by position should check the size first.
ChartText accepted(const std::string& text) {
  auto read = readChartText(text);
  if (const auto* problem = std::get_if<ChartProblem>(&read)) {
    ADD_FAILURE() << "refused: " << chartProblemText(*problem);
    return {};
  }
  return std::get<ChartText>(std::move(read));
}

// The mirror of accepted: a chart that reads fine is the failure here, and the blank problem
// returned then lets a table of cases carry on to its next entry.
ChartProblem refused(const std::string& text) {
  auto read = readChartText(text);
  if (std::holds_alternative<ChartText>(read)) {
    ADD_FAILURE() << "accepted";
    return {};
  }
  return std::get<ChartProblem>(std::move(read));
}

// Comparing bit patterns is stricter than ==, which treats 0.0 and -0.0 as equal. It also prints a
// failure as integers, so the callers add the decimal time themselves where they need it.
std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

void expectSameChart(const ChartText& read, const ChartHeader& header, const std::vector<Note>& notes) {
  EXPECT_EQ(read.header.title, header.title);
  EXPECT_EQ(read.header.artist, header.artist);
  EXPECT_EQ(read.header.audio, header.audio);
  EXPECT_EQ(read.header.offsetMs, header.offsetMs);
  // A fatal check, because the loop below indexes both lists by the same i. It leaves only this
  // helper; the test that called it continues.
  ASSERT_EQ(read.notes.size(), notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(bits(read.notes[i].time), bits(notes[i].time)) << "note " << i << ": " << read.notes[i].time;
    EXPECT_EQ(read.notes[i].lane, notes[i].lane) << "note " << i;
  }
}

// One chart, as a player might write it in each of these forms.
TEST(ChartTextTest, EachFormOfOneChartReadsTheSame) {
  // The artist is spelled out in UTF-8 bytes, so the expected value does not depend on the
  // encoding of the source. Every case below must produce exactly this header and these three
  // notes.
  const ChartHeader header{"Hedge Hop", "\xC3\x93lafur \xE6\x9D\x8E", "song.ogg", -25};
  const std::vector<Note> notes{{1.5, 0}, {2.0, 1}, {2.25, 0}};
  const std::string plain =
      "title = Hedge Hop\n"
      "artist = \xC3\x93lafur \xE6\x9D\x8E\n"
      "audio = song.ogg\n"
      "offset_ms = -25\n"
      "notes\n"
      "1.5 0\n"
      "2 1\n"
      "2.25 0\n";
  // Derives the Windows form from the plain one by turning each \n into \r\n, so the two cannot
  // drift apart when the sample chart is edited.
  std::string windows;
  for (const char c : plain) {
    windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  struct Case {
    const char* what;
    std::string text;
    std::uint32_t lastNoteLine;
  };
  const std::vector<Case> cases{
      {"plain", plain, 8},
      {"a byte-order mark", "\xEF\xBB\xBF" + plain, 8},
      {"Windows line ends", windows, 8},
      {"no line end after the last note", plain.substr(0, plain.size() - 1), 8},
      {"mixed line ends, and a last line end of \\r alone",
       "title = Hedge Hop\r\n"
       "artist = \xC3\x93lafur \xE6\x9D\x8E\n"
       "audio = song.ogg\r\n"
       "offset_ms = -25\n"
       "notes\r\n"
       "1.5 0\n"
       "2 1\r\n"
       "2.25 0\r",
       8},
      {"comments, blank lines and blanks anywhere",
       "# a chart\n"
       "\n"
       "title=Hedge Hop\n"
       "  # indented\n"
       "\t\n"
       "artist\t=\t\xC3\x93lafur \xE6\x9D\x8E  \n"
       "audio =song.ogg\n"
       "offset_ms= -25\n"
       " \n"
       "notes\n"
       "# the first bar\n"
       "1.5 0\n"
       "\n"
       "2\t1\n"
       "   2.25 \t  0  \n"
       "# the end\n"
       "\n",
       15},
      {"keys of a newer version, one given twice",
       "title = Hedge Hop\n"
       "bpm = 140\n"
       "artist = \xC3\x93lafur \xE6\x9D\x8E\n"
       "background = meadow.png\n"
       "Title = Not This\n"
       "audio = song.ogg\n"
       "offset_ms = -25\n"
       "bpm = 150\n"
       "notes\n"
       "1.5 0\n"
       "2 1\n"
       "2.25 0\n",
       12},
      {"the keys in another order",
       "offset_ms = -25\n"
       "audio = song.ogg\n"
       "artist = \xC3\x93lafur \xE6\x9D\x8E\n"
       "title = Hedge Hop\n"
       "notes\n"
       "1.5 0\n"
       "2 1\n"
       "2.25 0\n",
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChartText read = accepted(c.text);
    expectSameChart(read, header, notes);
    EXPECT_EQ(read.lastNoteLine, c.lastNoteLine);
  }
}

// A value starts after the first equals sign and loses only its outer blanks. So a later = stays,
// a # inside a value begins no comment, and the tab between two words survives while the space at
// the end goes. An artist may be present but empty, and a missing offset_ms reads as 0.
TEST(ChartTextTest, ValuesAreKeptAsWrittenBetweenTheirBlanks) {
  const ChartText read =
      accepted("title =  #1 = the \"best\"\tone \nartist =\naudio = my song (final) \xE2\x99\xAA.ogg\nnotes\n1 0\n");
  EXPECT_EQ(read.header.title, "#1 = the \"best\"\tone");
  EXPECT_EQ(read.header.artist, "");
  EXPECT_EQ(read.header.audio, "my song (final) \xE2\x99\xAA.ogg");
  EXPECT_EQ(read.header.offsetMs, 0);
}

TEST(ChartTextTest, TimesReadAsTheNearestDouble) {
  struct Case {
    std::string text;
    double time;
  };
  // The edges of decimal conversion. 9007199254740993 is 2^53 + 1, halfway between two doubles,
  // and goes to the even one, 2^53. The long and the short spelling of 1/6 must meet in the same
  // double. A value too small for a double becomes 0 and is accepted, while the last case, 17
  // digits and 292 zeros, is the largest double and must not be taken for an overflow.
  const std::vector<Case> cases{
      {"0", 0.0},
      {"12", 12.0},
      {"12.5", 12.5},
      {"0.004375", 0.004375},
      {"007.50", 7.5},
      {"0.30000000000000004", 0.1 + 0.2},
      {"6.861517857142856", chartNotes[0].time},
      {"99.43294642857141", chartNotes[149].time},
      {"0.1666666666666666574148081281236954964697360992431640625", 1.0 / 6.0},
      {"0.16666666666666666", 1.0 / 6.0},
      {"9007199254740993", 9007199254740992.0},
      {"0." + std::string(400, '0') + "1", 0.0},  // too small for a double
      {"17976931348623157" + std::string(292, '0'), std::numeric_limits<double>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ChartText read = accepted(head + c.text + " 1\n");
    ASSERT_EQ(read.notes.size(), 1U);
    EXPECT_EQ(bits(read.notes[0].time), bits(c.time));
    EXPECT_EQ(read.notes[0].lane, 1);
  }
}

TEST(ChartTextTest, OffsetsAreWholeMillisecondsFromMinusToPlusTenThousand) {
  struct Case {
    const char* line;
    std::int32_t offsetMs;
  };
  // Any number of leading zeros is allowed, so the reader cannot judge an offset by its length:
  // -0000000000000000000007 is simply -7. Both ends of the range are included; 10001 and -10001
  // are among the refusals in the next test.
  for (const Case& c : {Case{"", 0}, Case{"offset_ms = 0\n", 0}, Case{"offset_ms = -0\n", 0},
                        Case{"offset_ms = 10000\n", 10000}, Case{"offset_ms = -10000\n", -10000},
                        Case{"offset_ms = 0042\n", 42}, Case{"offset_ms = -0000000000000000000007\n", -7}}) {
    SCOPED_TRACE(c.line);
    // The offset line goes in front of head because head ends with the notes line, after which
    // only notes, comments and blank lines are read.
    EXPECT_EQ(accepted(std::string(c.line) + head + "1 0\n").header.offsetMs, c.offsetMs);
  }
}

// Reasons are compared word for word, since the player reads them. Rewording one in the reader
// means changing it here too.
TEST(ChartTextTest, EachBrokenRuleIsRefusedWithItsLineAndReason) {
  const std::string notDecimal = " is not a plain decimal";
  const std::string notOffset = "offset_ms is not a whole number from -10000 to 10000";
  const std::string notInFolder = "audio is not a file name in the chart's folder";
  struct Case {
    const char* what;
    std::string text;
    // 0 stands for a problem of the whole file, such as its size or a missing notes line. A
    // missing title or audio is reported at the notes line, where the header ends, or at 0 if the
    // file has no such line.
    std::uint32_t line;
    std::string reason;
  };
  const std::vector<Case> cases{
      // The file as a whole.
      {"empty", "", 0, "empty"},
      {"a byte-order mark alone", "\xEF\xBB\xBF", 0, "empty"},
      {"too long", head + "1 0\n" + std::string(maxChartBytes, '#'), 0, "more than 1,048,576 bytes"},
      {"UTF-16, little-endian mark", "\xFF\xFEt\0i\0"s, 0, "not UTF-8 text"},
      {"UTF-16, big-endian mark", "\xFE\xFF\0t\0i"s, 0, "not UTF-8 text"},
      {"UTF-16 without a mark", "t\0i\0t\0"s, 0, "not UTF-8 text"},
      // Bytes that are not UTF-8 text, at their line.
      {"a NUL byte", "title = T\naudio = a\0.ogg\nnotes\n1 0\n"s, 2, "a NUL byte: not text"},
      {"a stray continuation byte", "title = \x80\n" + head, 1, "not UTF-8 text"},
      {"Latin-1", "title = T\nartist = Zo\xEB\n", 2, "not UTF-8 text"},
      {"an overlong '/' in two bytes", "title = T\naudio = \xC0\xAF\n", 2, "not UTF-8 text"},
      {"an overlong '/' in three bytes", "title = T\naudio = \xE0\x80\xAF\n", 2, "not UTF-8 text"},
      {"an overlong '/' in four bytes", "title = T\naudio = \xF0\x80\x80\xAF\n", 2, "not UTF-8 text"},
      {"a surrogate", "title = \xED\xA0\x80\n", 1, "not UTF-8 text"},
      {"beyond U+10FFFF", "title = \xF4\x90\x80\x80\n", 1, "not UTF-8 text"},
      {"a byte no UTF-8 has", "title = \xF8\x88\x80\x80\x80\n", 1, "not UTF-8 text"},
      {"a sequence cut short by the line end", "title = \xE2\x82\naudio = a.ogg\n", 1, "not UTF-8 text"},
      {"a sequence cut short by the file's end", head + "1 0\n# \xF0\x9F\x8E", 5, "not UTF-8 text"},
      {"a bad byte after a bad rule", head + "1 2\n\xFF\n", 5, "not UTF-8 text"},
      // The header.
      {"no notes line", "title = T\naudio = a.ogg\n", 0, "no notes line"},
      {"nothing but comments", "# a chart to come\n\n", 0, "no title"},
      {"no title", "audio = a.ogg\n# x\nnotes\n1 0\n", 3, "no title"},
      {"no audio", "title = T\nnotes\n1 0\n", 2, "no audio"},
      {"a line that is not key = value", "title = T\njust words\n", 2, "not a key = value line"},
      {"a note before the notes line", "title = T\naudio = a.ogg\n1 0\nnotes\n", 3, "not a key = value line"},
      {"a value with no key", "title = T\n = a.ogg\n", 2, "not a key = value line"},
      {"notes written with its key's form", "title = T\naudio = a.ogg\nnotes:\n1 0\n", 3, "not a key = value line"},
      {"title twice", "title = T\naudio = a.ogg\ntitle = U\nnotes\n1 0\n", 3, "title given twice"},
      {"artist twice, once empty", "artist =\ntitle = T\nartist = A\n", 3, "artist given twice"},
      {"offset_ms twice", "offset_ms = 1\noffset_ms = 1\n", 2, "offset_ms given twice"},
      {"an empty title", "title = \t \naudio = a.ogg\n", 1, "title is empty"},
      {"a stray carriage return", "title = T\r\r\naudio = a.ogg\n", 1, "title holds a control character"},
      {"an escape in the artist", "artist = \x1B[31mA\n", 1, "artist holds a control character"},
      {"an empty audio", "title = T\naudio =\n", 2, "audio is empty"},
      {"audio in a folder", "audio = songs/a.ogg\n", 1, notInFolder},
      {"audio in the folder above", "audio = ../a.ogg\n", 1, notInFolder},
      {"audio by a Windows path", "audio = ..\\a.ogg\n", 1, notInFolder},
      {"audio on a drive", "audio = C:a.ogg\n", 1, notInFolder},
      {"audio an absolute path", "audio = /home/a.ogg\n", 1, notInFolder},
      {"audio the folder itself", "audio = .\n", 1, notInFolder},
      {"audio the folder above", "audio = ..\n", 1, notInFolder},
      {"an offset too late", "offset_ms = 10001\n", 1, notOffset},
      {"an offset too early", "offset_ms = -10001\n", 1, notOffset},
      {"an offset far too late", "offset_ms = 99999999999999999999999\n", 1, notOffset},
      {"an offset with a plus", "offset_ms = +5\n", 1, notOffset},
      {"an offset with a point", "offset_ms = 5.0\n", 1, notOffset},
      {"an offset with a unit", "offset_ms = 5 ms\n", 1, notOffset},
      {"an offset with a space after its sign", "offset_ms = - 5\n", 1, notOffset},
      {"an offset left empty", "offset_ms =\n", 1, notOffset},
      {"an offset's minus alone", "offset_ms = -\n", 1, notOffset},
      {"an offset with a control character", "offset_ms = 5\x7F\n", 1, notOffset},
      // The notes.
      {"no notes", head + "# to come\n\n", 0, "no notes"},
      {"a time with a minus", head + "-1 0\n", 4, "time -1" + notDecimal},
      {"a time with a plus", head + "+1 0\n", 4, "time +1" + notDecimal},
      {"an exponent", head + "1e3 0\n", 4, "time 1e3" + notDecimal},
      {"a capital exponent", head + "1.5E2 0\n", 4, "time 1.5E2" + notDecimal},
      {"inf", head + "inf 0\n", 4, "time inf" + notDecimal},
      {"nan", head + "nan 0\n", 4, "time nan" + notDecimal},
      {"hex", head + "0x10 0\n", 4, "time 0x10" + notDecimal},
      {"no digit before the point", head + ".5 0\n", 4, "time .5" + notDecimal},
      {"no digit after the point", head + "5. 0\n", 4, "time 5." + notDecimal},
      {"two points", head + "1.2.3 0\n", 4, "time 1.2.3" + notDecimal},
      {"a decimal comma", head + "1,5 0\n", 4, "time 1,5" + notDecimal},
      {"a unit", head + "1s 0\n", 4, "time 1s" + notDecimal},
      {"a letter no one can see is shown as ?", head + "1\xE2\x80\x8B 0\n", 4, "time 1?" + notDecimal},
      {"a long time is cut short", head + "12345678901234567890x 0\n", 4, "time 123456789012..." + notDecimal},
      {"a time beyond the largest double", head + "1" + std::string(400, '0') + " 0\n", 4,
       "time 100000000000... is too large"},
      {"the same time twice", head + "1 0\n1 1\n", 5, "not later than the note before"},
      {"an earlier time", head + "2 0\n3 1\n2.5 0\n", 6, "not later than the note before"},
      {"closer than the re-press guard", head + "1 0\n1.1 1\n", 5, "less than 1/6 s after the note before"},
      {"lane 2", head + "1 0\n2 2\n", 5, "lane 2 is not 0 or 1"},
      {"lane 00", head + "1 00\n", 4, "lane 00 is not 0 or 1"},
      {"lane -1", head + "1 -1\n", 4, "lane -1 is not 0 or 1"},
      {"a lane by its key", head + "1 Z\n", 4, "lane Z is not 0 or 1"},
      {"a time alone", head + "1 0\n2\n", 5, "not a time and a lane"},
      {"three fields", head + "1 0 0\n", 4, "not a time and a lane"},
      {"a comment after a note", head + "1 0 # kick\n", 4, "not a time and a lane"},
      {"a header line after the notes line", head + "1 0\nartist = A\n", 5, "not a time and a lane"},
      {"a second notes line", head + "1 0\nnotes\n2 1\n", 5, "not a time and a lane"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChartProblem problem = refused(c.text);
    EXPECT_EQ(problem.line, c.line);
    EXPECT_EQ(problem.reason, c.reason);
  }
}

TEST(ChartTextTest, TenThousandNotesReadAndTheNextIsRefusedAtItsLine) {
  // Quarters are exact in binary, so the last time can be compared with ==, and a spacing of 0.25
  // s stays clear of the 1/6 s guard.
  constexpr std::array<const char*, 4> quarters{".0", ".25", ".5", ".75"};
  std::string text = head;
  for (std::size_t i = 0; i < maxChartNotes; ++i) {
    // Note i is at i / 4 seconds: i = 9 gives "2.25 1". The last, i = 9999, gives "2499.75 1".
    text += std::to_string(i / 4) + quarters[i % 4] + " " + std::to_string(i % 2) + "\n";
  }
  const ChartText read = accepted(text);
  ASSERT_EQ(read.notes.size(), maxChartNotes);
  EXPECT_EQ(read.notes.back().time, (maxChartNotes - 1) * 0.25);
  EXPECT_EQ(read.notes.back().lane, 1);
  EXPECT_EQ(read.lastNoteLine, 3 + maxChartNotes);

  const ChartProblem problem = refused(text + "# one more\n5000 0\n");
  EXPECT_EQ(problem.line, 5 + maxChartNotes);
  EXPECT_EQ(problem.reason, "more than 10,000 notes");
}

TEST(ChartTextTest, NotesTheRepressGuardApartAreAcceptedAndOneStepCloserRefused) {
  // With the first note at 0 the subtraction is exact, so the gap is repressGuard itself and the
  // test sees whether the limit is included. Between later times rounding could move the gap to
  // either side.
  const std::vector<Note> apart{{0.0, 0}, {repressGuard, 1}};
  const ChartText read = accepted(chartTextOf({"T", "", "a.ogg", 0}, apart));
  ASSERT_EQ(read.notes.size(), 2U);
  EXPECT_EQ(read.notes[1].time - read.notes[0].time, repressGuard);
  EXPECT_EQ(accepted(head + "0 0\n0.16666666666666666 1\n").notes[1].time, repressGuard);

  // nextafter gives the next double below the guard. This case therefore also depends on
  // chartTextOf writing enough digits to keep the two apart; if it rounded, the text would hold
  // the guard itself and be accepted.
  const std::vector<Note> closer{{0.0, 0}, {std::nextafter(repressGuard, 0.0), 1}};
  const ChartProblem problem = refused(chartTextOf({"T", "", "a.ogg", 0}, closer));
  EXPECT_EQ(problem.line, 6U);  // after title, audio, offset_ms, notes and the first note
  EXPECT_EQ(problem.reason, "less than 1/6 s after the note before");
}

TEST(ChartTextTest, AProblemShowsWithTheFileAndItsLine) {
  EXPECT_EQ(chartProblemText({12, "lane 2 is not 0 or 1"}), "chart.txt line 12: lane 2 is not 0 or 1");
  EXPECT_EQ(chartProblemText({0, "not UTF-8 text"}), "chart.txt: not UTF-8 text");
}

// A reader slower than linear in a line's length would take minutes on these.
TEST(ChartTextTest, AMegabyteLongLineIsReadQuickly) {
  // The 64 bytes left over hold the header and the note around each long part. Without that room
  // the text would pass maxChartBytes and be refused for its size, and the long line would never
  // be parsed.
  const std::size_t n = maxChartBytes - 64;
  struct Case {
    const char* what;
    std::string text;
    std::uint32_t problemLine;  // 0: accepted, or refused as a whole
  };
  const std::vector<Case> cases{
      {"a long title", "title = " + std::string(n, 'a') + "\naudio = a.ogg\nnotes\n1 0\n", 0},
      {"a long comment", "#" + std::string(n, '=') + "\n" + head + "1 0\n", 0},
      {"blanks between the fields", head + "1" + std::string(n, ' ') + "0\n", 0},
      {"a long time", head + "0." + std::string(n, '0') + "1 0\n", 0},
      {"a time too large", head + std::string(n, '9') + " 0\n", 4},
      {"a long lane", head + "1 " + std::string(n, '1') + "\n", 4},
      {"many fields",
       head + "1" + std::string(n / 2, '\t') +
           [&] {
             // n / 4 fields of two bytes, after n / 2 tabs, fill the same n bytes as the other
             // cases.
             std::string fields;
             for (std::size_t i = 0; i < n / 4; ++i) {
               fields += "0 ";
             }
             return fields;
           }(),
       4},
      {"equals signs", "title" + std::string(n, '=') + "\naudio = a.ogg\nnotes\n1 0\n", 0},
      {"no equals sign", std::string(n, 'k') + "\n", 1},
      {"many characters of three bytes",
       "title = " +
           [&] {
             std::string title;
             // Adds whole characters until n is reached, overshooting by two bytes at most, which
             // the spare 64 absorb. Cutting the string to exactly n could split a character and
             // turn the case into an encoding refusal.
             while (title.size() < n) {
               title += "\xE6\x9D\x8E";
             }
             return title;
           }() +
           "\naudio = a.ogg\nnotes\n1 0\n",
       0},
      {"many short lines", std::string(n, '\n') + head + "1 0\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the read is timed; the texts were all built with the table above. A steady clock is
    // used because it never jumps when the system time is set.
    const auto start = std::chrono::steady_clock::now();
    const auto read = readChartText(c.text);
    const auto taken = std::chrono::steady_clock::now() - start;
    EXPECT_LT(taken, std::chrono::seconds(1));
    const auto* problem = std::get_if<ChartProblem>(&read);
    EXPECT_EQ(problem == nullptr ? 0U : problem->line, c.problemLine)
        << (problem == nullptr ? "" : chartProblemText(*problem));
  }
}

TEST(ChartTextTest, ChartsAreWrittenInTheDocumentedForm) {
  // Times are written with the fewest digits that read back to the same double: 0.004375 + 12.0
  // gives 12.004375 and 1/3 gives sixteen digits. 1e22 is written out in full because the reader
  // refuses exponents. An empty artist gets no line, whereas offset_ms is written even when it is
  // 0.
  const std::vector<Note> notes{{0.5, 0}, {1.0, 1}, {0.004375 + 12.0, 0}, {1e22, 1}};
  EXPECT_EQ(chartTextOf({"A = B", "", "a.ogg", 0}, notes),
            "title = A = B\naudio = a.ogg\noffset_ms = 0\nnotes\n0.5 0\n1 1\n12.004375 0\n10000000000000000000000 1\n");
  EXPECT_EQ(chartTextOf({"T", "Z", "a.ogg", -120}, std::vector<Note>{{1.0 / 3.0, 1}}),
            "title = T\nartist = Z\naudio = a.ogg\noffset_ms = -120\nnotes\n0.3333333333333333 1\n");
}

TEST(ChartTextTest, WrittenChartsReadBackExactly) {
  const std::vector<Note> builtIn(chartNotes.begin(), chartNotes.end());
  const ChartHeader plain{"Bramble Meadow", "The Hedgehogs", "song.ogg", 0};
  // The least double, the largest, doubles that need all seventeen digits,
  // integers past 2^53 and the binary fractions no decimal is short for.
  const std::vector<Note> awkward{
      {std::numeric_limits<double>::denorm_min(), 0},
      {0.30000000000000004, 1},
      {1.0 / 3.0 + 1.0, 0},
      {2.0 / 3.0 + 2.0, 0},
      {std::nextafter(3.0, 4.0), 1},
      {std::ldexp(1.0, -1) + 3.5 + std::ldexp(1.0, -50), 1},
      {123456.78901234567, 0},
      {9007199254740994.0, 1},
      {1e22, 0},
      {1.2345678901234567e200, 1},
      {std::numeric_limits<double>::max(), 0},
  };
  // Each value strains the header's form: a title that starts with # and holds =, quotes and a
  // tab, an audio name with spaces, and the lowest offset allowed.
  const ChartHeader odd{"#1 = \"the best\"\tone \xE2\x99\xAA", "Zo\xC3\xAB \xE6\x9D\x8E", "a b (final).ogg", -10000};
  struct Case {
    const char* what;
    // References, so the headers and lists must outlive the loop; all four are locals of this
    // test.
    const ChartHeader& header;
    const std::vector<Note>& notes;
  };
  for (const Case& c : {Case{"the built-in chart", plain, builtIn}, Case{"awkward times and values", odd, awkward}}) {
    SCOPED_TRACE(c.what);
    const std::string text = chartTextOf(c.header, c.notes);
    const ChartText read = accepted(text);
    expectSameChart(read, c.header, c.notes);
    // Writing the chart just read must give the same text again, which also catches a difference
    // in form that the reader would forgive, such as extra zeros.
    EXPECT_EQ(chartTextOf(read.header, read.notes), text);
  }
  // Keeps the round trip honest: it covered the whole built-in chart and not an empty or shortened
  // list.
  EXPECT_EQ(builtIn.size(), 150U);
}

// chartTextOf does no checking of its own. It writes a bad note as it stands, and the reader then
// refuses it by the ordinary rules, so a faulty chart cannot turn into a different valid one on
// its way through a file. The lane is a std::uint8_t, which has to come out as the digit 2 and not
// as the character with code 2.
TEST(ChartTextTest, WhatTheReaderWouldRefuseIsWrittenSoThatItIsRefused) {
  struct Case {
    double time;
    std::uint8_t lane;
    const char* reason;
  };
  for (const Case& c : {Case{-1.5, 0, "time -1.5 is not a plain decimal"},
                        Case{std::numeric_limits<double>::quiet_NaN(), 0, "time nan is not a plain decimal"},
                        Case{std::numeric_limits<double>::infinity(), 0, "time inf is not a plain decimal"},
                        Case{1.0, 2, "lane 2 is not 0 or 1"}}) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(refused(chartTextOf({"T", "", "a.ogg", 0}, std::vector<Note>{{c.time, c.lane}})).reason, c.reason);
  }
}

}  // namespace
