// Taking due notes into activeNotes (including more due than one frame or the
// list can take), and the notes' random spin values.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <set>
#include <vector>

#include "play/note_intake.h"
#include "support/game_fixture.h"

namespace {

TEST(NoteRandomTest, CheckValues) {
  std::uint64_t seed = 0;
  EXPECT_EQ(splitMix64(seed), 0xE220A8397B1DCDAFULL);

  const SpinValues first = noteRandom(0);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(first.spinPhase), 0x3E8B23DFU);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(first.spinRand), 0x3E80D507U);
  const SpinValues second = noteRandom(1);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(second.spinPhase), 0x3F03C29BU);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(second.spinRand), 0x3F3FE08DU);
}

TEST(NoteRandomTest, EveryChartNoteGetsValuesInsideTheOpenUnitInterval) {
  for (std::uint16_t k = 0; k < chartNoteCount; ++k) {
    const SpinValues v = noteRandom(k);
    EXPECT_GT(v.spinPhase, 0.0F) << k;
    EXPECT_LT(v.spinPhase, 1.0F) << k;
    EXPECT_GT(v.spinRand, 0.0F) << k;
    EXPECT_LT(v.spinRand, 1.0F) << k;
  }
}

// A generator whose first output is `first` and whose second is rotl(a +
// rotl(a, 45), 23) + a: with s0 = 0 the first output is rotl(s3, 23), and s1 =
// s3 ^ a makes the next s0 equal a.
NoteGenerator generatorYielding(std::uint64_t first, std::uint64_t a) {
  const std::uint64_t s3 = std::rotr(first, 23);
  return NoteGenerator{0, s3 ^ a, 0x1234567887654321ULL, s3};
}

// Outputs with many leading zeros read on into the next outputs; the mantissa
// stays the first output's low 23 bits, and only the outputs needed are drawn.
TEST(NoteRandomTest, UniformFloatReadsOnPastShortOutputs) {
  constexpr std::uint64_t first = 0x5BCDEFULL;  // 41 leading zeros
  constexpr std::uint32_t mantissa = 0x5BCDEFU;

  NoteGenerator oneOutput = generatorYielding(0xC0000000005BCDEFULL, 7);
  NoteGenerator copy = oneOutput;
  EXPECT_EQ(nextOutput(copy), 0xC0000000005BCDEFULL);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(uniformFloat(oneOutput)), (126U << 23U) | mantissa);
  EXPECT_EQ(nextOutput(oneOutput), nextOutput(copy)) << "one output drawn";

  NoteGenerator twoOutputs = generatorYielding(first, 0x0123456789ABCDEFULL);
  copy = twoOutputs;
  EXPECT_EQ(nextOutput(copy), first);
  const std::uint64_t second = nextOutput(copy);
  ASSERT_NE(second, 0U);
  const auto secondZeros = static_cast<std::uint32_t>(std::countl_zero(second));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(uniformFloat(twoOutputs)), ((126U - 41U - secondZeros) << 23U) | mantissa);
  EXPECT_EQ(nextOutput(twoOutputs), nextOutput(copy)) << "two outputs drawn";

  NoteGenerator threeOutputs = generatorYielding(first, 0);
  copy = threeOutputs;
  EXPECT_EQ(nextOutput(copy), first);
  EXPECT_EQ(nextOutput(copy), 0U);
  const auto thirdLow = static_cast<std::uint32_t>(nextOutput(copy));
  const auto thirdZeros = static_cast<std::uint32_t>(std::countl_zero(thirdLow | 0x7FFU));
  const auto bits = std::bit_cast<std::uint32_t>(uniformFloat(threeOutputs));
  EXPECT_EQ(bits, ((126U - 105U - thirdZeros) << 23U) | mantissa);
  EXPECT_GT(std::bit_cast<float>(bits), 0.0F);
  EXPECT_EQ(nextOutput(threeOutputs), nextOutput(copy)) << "three outputs drawn";
}

class TakeNotesTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    startPlay(0.0);
  }

  // Every note of the heap chart at `time`, alternating lanes.
  static void chartAllAt(double time) {
    for (std::size_t i = 0; i < chartNoteCount; ++i) {
      game.chart[i] = Note{time, static_cast<std::uint8_t>(i % 2)};
    }
  }
};

TEST_F(TakeNotesTest, TheFirstFrameTakesNothingAndANoteExactlyDueIsTaken) {
  takeDueNotes(0.0);
  EXPECT_EQ(game.nextNote, 0);
  EXPECT_EQ(game.activeCount, 0);

  const double first = game.chart[0].time;
  takeDueNotes(first - lookAhead - 1e-9);
  EXPECT_EQ(game.activeCount, 0);

  // A t for which 0.94 + t lands exactly on the note's time.
  game.chart[0].time = lookAhead + 6.0;
  takeDueNotes(6.0);
  ASSERT_EQ(game.activeCount, 1);
  EXPECT_EQ(game.nextNote, 1);
  const ActiveNote& entry = game.activeNotes[0];
  EXPECT_EQ(entry.phaseTime, game.chart[0].time - lookAhead);
  EXPECT_EQ(entry.noteIndex, 0);
  EXPECT_EQ(entry.state, ActiveNoteState::Incoming);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(entry.spinPhase), 0x3E8B23DFU);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(entry.spinRand), 0x3E80D507U);
}

TEST_F(TakeNotesTest, ALateFrameTakesEveryDueNoteInChartOrder) {
  const double t = game.chart[5].time - lookAhead + 0.5;  // notes 0 to 5 due, 6 not
  ASSERT_GT(game.chart[6].time, t + lookAhead);
  takeDueNotes(t);
  ASSERT_EQ(game.activeCount, 6);
  EXPECT_EQ(game.nextNote, 6);
  for (std::uint16_t k = 0; k < 6; ++k) {
    EXPECT_EQ(game.activeNotes[k].noteIndex, k);
    EXPECT_EQ(game.activeNotes[k].phaseTime, game.chart[k].time - lookAhead) << "late notes keep their chart time";
  }
  takeDueNotes(t);
  EXPECT_EQ(game.activeCount, 6) << "nothing taken twice";
}

// More notes due than one frame takes, and than the list holds: the rest are
// taken in the following frames, in chart order, none lost and none twice.
TEST_F(TakeNotesTest, OverflowLeavesTheRestForLaterFrames) {
  chartAllAt(1.0);
  takeDueNotes(50.0);
  EXPECT_EQ(game.nextNote, 31);
  EXPECT_EQ(game.activeCount, 31);
  takeDueNotes(50.0);
  EXPECT_EQ(game.nextNote, 62);
  takeDueNotes(50.0);
  EXPECT_EQ(game.nextNote, 64) << "only two slots were free";
  EXPECT_EQ(game.activeCount, 64);
  takeDueNotes(50.0);
  EXPECT_EQ(game.nextNote, 64) << "a full list takes nothing";

  std::set<std::uint16_t> taken;
  for (std::size_t i = 0; i < game.activeCount; ++i) {
    EXPECT_EQ(game.activeNotes[i].noteIndex, i);
    taken.insert(game.activeNotes[i].noteIndex);
  }
  // Free the list as the drawing would, and take the rest.
  while (game.nextNote < chartNoteCount) {
    game.activeCount = 60;
    const std::uint16_t before = game.nextNote;
    takeDueNotes(50.0);
    ASSERT_EQ(game.nextNote, std::min<std::size_t>(before + 4, chartNoteCount));
    for (std::size_t i = 60; i < game.activeCount; ++i) {
      EXPECT_EQ(game.activeNotes[i].noteIndex, before + (i - 60));
      EXPECT_TRUE(taken.insert(game.activeNotes[i].noteIndex).second) << "taken twice";
    }
  }
  EXPECT_EQ(taken.size(), chartNoteCount);
}

}  // namespace
