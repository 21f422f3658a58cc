// The library as the select lists it: what a folder of the songs folder must
// hold to be played, the reason each damaged one gives (and gives once a run),
// the order of the list, and when there is no library at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "songs/song_library.h"
#include "support/game_fixture.h"
#include "support/song_folders.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned rate = 44100;  // the stand-in's music rate
// The last note, at 2.25 s, fits the 3 s and 5 s of audio the tests below hand out, so a folder
// with these notes is refused for something else.
const std::string goodNotes = "1.0 0\n1.5 1\n2.25 0\n";

class SongLibraryTest : public GameFixture {
 protected:
  // The pointer leads into the caller's vector and is good only while that lives unchanged; null
  // means no entry has that folder. refusalOf returns a string by value because its list is a
  // local.
  static const SongEntry* find(const std::vector<SongEntry>& songs, const std::string& folder) {
    const auto at = std::find_if(songs.begin(), songs.end(), [&](const SongEntry& s) { return s.folder == folder; });
    return at == songs.end() ? nullptr : &*at;
  }
  // The one folder's reason, the library read afresh.
  static std::string refusalOf(const std::string& folder) {
    const std::vector<SongEntry> songs = readSongLibrary();
    const SongEntry* song = find(songs, folder);
    return song == nullptr ? "(not listed)" : song->refusal;
  }
};

TEST_F(SongLibraryTest, NoSongsFolderOrNoFolderInItIsNoLibrary) {
  EXPECT_TRUE(readSongLibrary().empty()) << "no songs folder";
  fs::create_directories(songsPath());
  EXPECT_TRUE(readSongLibrary().empty()) << "an empty songs folder";
  // Neither entry brings up a library: the list lacks even the built-in song, which leads it once
  // there is a real folder.
  writeFile(songsPath() / "notes.txt", "a file, not a song");
  writeFile(songsPath() / ".hidden" / "chart.txt", "");
  EXPECT_TRUE(readSongLibrary().empty()) << "a file and a hidden folder only";
}

TEST_F(SongLibraryTest, APlayableFolderGivesItsTitleArtistLengthAndNotes) {
  writeSong("mine", chartText("Night Walk", goodNotes, "artist = Ola\noffset_ms = -250\nbpm = 120\n"));
  // The length is frames over rate: 3 * 44100 = 132300 frames, read back below as 3.0 s.
  stub.musicFileFrames = 3 * rate;
  const std::vector<SongEntry> songs = readSongLibrary();
  ASSERT_EQ(songs.size(), 2U);
  EXPECT_TRUE(songs[0].builtIn());
  EXPECT_EQ(songs[0].noteCount, chartNoteCount);
  const SongEntry& song = songs[1];
  EXPECT_EQ(song.refusal, "");
  EXPECT_EQ(song.folder, "mine");
  EXPECT_EQ(song.title, "Night Walk");
  EXPECT_EQ(song.artist, "Ola");
  EXPECT_EQ(song.audioFile, "song.ogg");
  EXPECT_DOUBLE_EQ(song.audioLength, 3.0);
  EXPECT_EQ(song.noteCount, 3U);
}

TEST_F(SongLibraryTest, EachDamagedFolderIsListedWithItsReason) {
  struct Case {
    const char* folder;
    void (*make)(const fs::path& folder);
    const char* reason;
  };
  const std::vector<Case> cases{
      {"no chart", [](const fs::path& f) { writeFile(f / "song.ogg", "OggS"); }, "chart.txt: not found"},
      {"chart a folder", [](const fs::path& f) { fs::create_directories(f / "chart.txt"); },
       "chart.txt: not a regular file"},
      {"chart a fifo",
       [](const fs::path& f) {
         fs::create_directories(f);
         // Opening a fifo to read waits until something opens it to write, and nothing here does,
         // so a reader that opened the chart before checking its type would hang the test.
         mkfifo((f / "chart.txt").c_str(), 0600);
       },
       "chart.txt: not a regular file"},
      {"chart a loop",
       [](const fs::path& f) {
         fs::create_directories(f);
         // The link's target is its own path, so following it never reaches a file, which the
         // system reports differently from a missing one.
         fs::create_symlink(f / "chart.txt", f / "chart.txt");
       },
       "chart.txt: a link that loops"},
      {"chart too large",
       [](const fs::path& f) { writeFile(f / "chart.txt", chartText("Big", "# " + std::string(1 << 20, 'x'))); },
       "chart.txt: larger than 1 MiB"},
      {"bad lane", [](const fs::path& f) { writeFile(f / "chart.txt", chartText("Lane", "1.0 0\n2.0 2\n")); },
       "chart.txt line 5: lane 2 is not 0 or 1"},
      {"audio missing", [](const fs::path& f) { writeFile(f / "chart.txt", chartText("Gone", goodNotes)); },
       "audio song.ogg: not found"},
      {"audio a fifo",
       [](const fs::path& f) {
         writeFile(f / "chart.txt", chartText("Pipe", goodNotes));
         mkfifo((f / "song.ogg").c_str(), 0600);
       },
       "audio song.ogg: not a regular file"},
      {"audio not decoding",
       [](const fs::path& f) {
         writeSong(f.filename().string(), chartText("Noise", goodNotes));
         writeFile(f / "song.ogg", "not audio");
       },
       "audio song.ogg: does not decode"},
      {"audio silent",
       [](const fs::path& f) {
         writeSong(f.filename().string(), chartText("Silent", goodNotes));
         writeFile(f / "song.ogg", "no frames");
       },
       "audio song.ogg: holds no sound"},
      {"audio short", [](const fs::path& f) { writeSong(f.filename().string(), chartText("Short", "1.0 0\n9.5 1\n")); },
       "chart.txt line 5: the last note lies past the audio's end (5.0 s)"},
      {"offset past end",
       [](const fs::path& f) {
         // The note at 4.5 s would fit in 5.0 s of audio; the offset of 600 ms moves it to 5.1 s.
         writeSong(f.filename().string(), chartText("Late", "1.0 0\n4.5 1\n", "offset_ms = 600\n"));
       },
       "chart.txt line 6: the last note lies past the audio's end (5.0 s)"},
      {"a file", [](const fs::path& f) { writeFile(f, "not a folder"); }, "not a folder"},
      {"dangling link", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "nowhere", f); },
       "a link that leads nowhere"},
      {"looping link", [](const fs::path& f) { fs::create_symlink(f, f); }, "a link that loops"},
      {"tab\there", [](const fs::path& f) { writeSong(f.filename().string(), chartText("Tab", goodNotes)); },
       "its name holds a tab, a line break or another control character"},
  };
  // "not audio" gives no frame count, "no frames" gives 0, and other text gives 5 * 44100 = 220500
  // frames, the 5.0 s of the reasons. A file that cannot be opened also gets 5 s, so "not found"
  // has to come from the library's own look at the disk.
  stub.musicFileFramesAt = [](const std::string& path) -> std::optional<unsigned> {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    if (text == "not audio") {
      return std::nullopt;
    }
    return text == "no frames" ? 0U : 5 * rate;
  };
  writeSong("a playable one", chartText("Fine", goodNotes));
  for (const Case& c : cases) {
    c.make(songsPath() / c.folder);
  }
  const std::vector<SongEntry> songs = readSongLibrary();
  // The two extra are the built-in song and "a playable one", which comes before the refused
  // folders although "a file" sorts ahead of it by name.
  ASSERT_EQ(songs.size(), cases.size() + 2);
  EXPECT_TRUE(songs[1].playable());
  for (const Case& c : cases) {
    const SongEntry* song = find(songs, c.folder);
    ASSERT_NE(song, nullptr) << c.folder;
    EXPECT_EQ(song->refusal, c.reason) << c.folder;
    EXPECT_EQ(song->title, c.folder) << "a refused folder is listed by its name";
  }
}

TEST_F(SongLibraryTest, AudioWithAPathInItsNameIsRefused) {
  writeSong("sneaky", chartText("Sneaky", goodNotes));
  // This replaces the good chart writeSong made. The test asks for some reason, not for its
  // wording.
  writeFile(songsPath() / "sneaky" / "chart.txt", "title = Sneaky\naudio = ../other/song.ogg\nnotes\n1.0 0\n");
  EXPECT_NE(refusalOf("sneaky"), "");
}

// The plays file keeps a song under its whole folder name: a longer name (a
// Windows one can run to 765 bytes, past what Linux makes) is refused.
TEST_F(SongLibraryTest, AFolderNameLongerThanThePlaysKeepIsRefused) {
  stub.musicFileFrames = 3 * rate;
  // Linux allows file names of up to 255 bytes, so this folder can still be made and read through
  // the library.
  const std::string longest(maxSongFolderNameLength, 'a');
  writeSong(longest, chartText("Longest", goodNotes));
  EXPECT_EQ(refusalOf(longest), "");
  std::vector<Note> notes;
  int offsetMs = 0;
  // 254 a's and one two-byte letter make 255 characters but 256 bytes, so a check that counted
  // characters would let the name through.
  const std::string tooLong = std::string(maxSongFolderNameLength - 1, 'a') + "\xC3\xA9";
  // Linux cannot make such a folder, so the reader is called directly. The name has to be checked
  // before the disk, or another reason would come back.
  EXPECT_EQ(readSongFolder(songsPath().string(), tooLong, notes, offsetMs).refusal,
            "its name is longer than 255 bytes");
}

TEST_F(SongLibraryTest, ALinkToASongFolderPlays) {
  writeSong("elsewhere-real", chartText("Linked", goodNotes));
  fs::create_symlink(songsPath() / "elsewhere-real", songsPath() / "linked");
  EXPECT_EQ(refusalOf("linked"), "");
}

TEST_F(SongLibraryTest, TheBuiltInSongComesFirstThenTitlesThenRefusedFolders) {
  writeSong("z", chartText("apple", goodNotes));
  writeSong("y", chartText("Banana", goodNotes));
  writeSong("x", chartText("Apple", goodNotes));
  writeFile(songsPath() / "b-broken" / "chart.txt", "");
  writeFile(songsPath() / "a-broken" / "chart.txt", "");
  std::vector<std::string> order;
  for (const SongEntry& song : readSongLibrary()) {
    order.push_back(song.folder);
  }
  // Titles compare without regard to case: by bytes, capitals sort first and the order would be x,
  // y, z. Refused folders go by name, though b-broken was made first.
  EXPECT_EQ(order, (std::vector<std::string>{"", "x", "z", "y", "a-broken", "b-broken"}));
}

TEST_F(SongLibraryTest, PastTheMostFoldersTheFirstByNameAreListedAndThatIsSaidOnce) {
  // The <= makes one folder too many. Counting from 100000 keeps the numbers equally wide, so name
  // order is number order and the last one made is left out.
  for (std::size_t i = 0; i <= maxLibraryFolders; ++i) {
    fs::create_directories(songsPath() / ("f" + std::to_string(100000 + i)));
  }
  testing::internal::CaptureStderr();
  const std::vector<SongEntry> songs = readSongLibrary();
  readSongLibrary();
  // The text is taken back before the first ASSERT, which returns on failure and would leave
  // stderr captured.
  const std::string warnings = testing::internal::GetCapturedStderr();
  ASSERT_EQ(songs.size(), maxLibraryFolders + 1) << "the built-in song and the most folders";
  EXPECT_EQ(find(songs, "f" + std::to_string(100000 + maxLibraryFolders)), nullptr) << "the last by name left out";
  EXPECT_NE(find(songs, "f100000"), nullptr);
  std::size_t overflows = 0;
  for (std::size_t at = warnings.find("entries; the first"); at != std::string::npos;
       at = warnings.find("entries; the first", at + 1)) {
    ++overflows;
  }
  EXPECT_EQ(overflows, 1U);
}

TEST_F(SongLibraryTest, ARefusedFolderIsWarnedAboutOnceARun) {
  writeFile(songsPath() / "broken" / "chart.txt", "");
  writeSong("fine", chartText("Fine", goodNotes));
  testing::internal::CaptureStderr();
  readSongLibrary();
  readSongLibrary();
  const std::string warnings = testing::internal::GetCapturedStderr();
  // A second warning about "broken", or one about "fine", would add a line and make this 2.
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
  EXPECT_NE(warnings.find((songsPath() / "broken").string()), std::string::npos) << warnings;
}

}  // namespace
