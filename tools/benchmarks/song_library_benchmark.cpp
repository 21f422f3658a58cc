// How long the song select takes to open on a large library, with the real
// raylib: openSongSelect reads every song folder (its chart read whole, its
// audio opened through LoadMusicStream for its length) and each song's best
// from the plays kept. It needs no window and no sound device: raylib's
// decoders open a file's header without one. Libraries of 100, 1,000 and
// 10,000 folders are written into a scratch folder (XDG_DATA_HOME points
// there), each folder a chart of 150 notes and a hard link to one audio file,
// for each audio format in turn, beside 5,000 plays over the songs. Prints the
// median, fastest and slowest of several openings, and at 1,000 folders where
// the time goes. The files are in the page cache, just written: a first
// opening after the machine started reads them from the disk as well.
#include <raylib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

#include "app/asset_paths.h"
#include "large_library.h"
#include "platform/song_files.h"
#include "records/play_records.h"
#include "songs/chart_text.h"
#include "songs/song_library.h"
#include "state/game_state.h"
#include "title/song_select.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<int, 3> librarySizes{100, 1000, 10000};
constexpr int breakdownSize = 1000;
constexpr std::size_t smallLimit = 4096;    // above a chart of 150 notes
constexpr double shortAudioSeconds = 32.0;  // past the charts' last note
constexpr double longAudioSeconds = 240.0;

// More openings of the smaller libraries, where one takes less time; one more before them is not counted.
int openingsOf(int folders) {
  constexpr int openingsOfSmall = 9;
  constexpr int openingsOfMiddle = 7;
  constexpr int openingsOfLarge = 3;
  if (folders <= librarySizes.at(0)) {
    return openingsOfSmall;
  }
  return folders <= librarySizes.at(1) ? openingsOfMiddle : openingsOfLarge;
}

void putLittleEndian(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
  }
}

void writeBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A quiet 440 Hz tone, mono, 16 bits at 22,050 Hz: a canonical 44-byte header and its samples.
void writeWav(const fs::path& path, double seconds) {
  constexpr std::uint32_t rate = 22050;
  constexpr std::uint32_t bytesPerSample = 2;
  constexpr double amplitude = 3000.0;
  constexpr double tone = 440.0;
  const auto samples = static_cast<std::uint32_t>(seconds * rate);
  std::string bytes = "RIFF";
  putLittleEndian(bytes, 36 + samples * bytesPerSample, 4);
  bytes += "WAVEfmt ";
  putLittleEndian(bytes, 16, 4);                     // the format chunk's size
  putLittleEndian(bytes, 1, 2);                      // PCM
  putLittleEndian(bytes, 1, 2);                      // one channel
  putLittleEndian(bytes, rate, 4);                   // frames a second
  putLittleEndian(bytes, rate * bytesPerSample, 4);  // bytes a second
  putLittleEndian(bytes, bytesPerSample, 2);         // bytes a frame
  putLittleEndian(bytes, 8 * bytesPerSample, 2);     // bits a sample
  bytes += "data";
  putLittleEndian(bytes, samples * bytesPerSample, 4);
  for (std::uint32_t i = 0; i < samples; ++i) {
    const double value = amplitude * std::sin(2.0 * std::numbers::pi * tone * i / rate);
    putLittleEndian(bytes, static_cast<std::uint32_t>(static_cast<std::int16_t>(value)), 2);
  }
  writeBytes(path, bytes);
}

// Silence as MPEG-1 Layer III frames, 128 kbit/s, 44.1 kHz, mono: a header and
// all-zero side information and data, which decode to zeros. With `infoFrame`
// the file starts with the Info frame encoders write, which gives the frame
// count; without it a decoder must count the frames itself.
void writeMp3(const fs::path& path, double seconds, bool infoFrame) {
  constexpr std::array<unsigned char, 4> header{0xFF, 0xFB, 0x90, 0xC0};
  constexpr std::size_t frameBytes = 417;  // 144 * 128000 / 44100, no padding
  constexpr std::size_t sideInfoBytes = 17;
  constexpr double framesPerSecond = 44100.0 / 1152.0;
  const auto frames = static_cast<std::uint32_t>(std::ceil(seconds * framesPerSecond));
  std::string frame(frameBytes, '\0');
  std::copy(header.begin(), header.end(), frame.begin());
  std::string bytes;
  if (infoFrame) {
    std::string info = frame;
    const std::string tag = "Info";
    std::copy(tag.begin(), tag.end(), info.begin() + header.size() + sideInfoBytes);
    std::size_t at = header.size() + sideInfoBytes + tag.size();
    const std::array<std::uint32_t, 2> fields{1, frames};  // flags (frames given), the frame count
    for (const std::uint32_t field : fields) {
      for (int shift = 24; shift >= 0; shift -= 8) {
        info[at++] = static_cast<char>((field >> shift) & 0xFFU);
      }
    }
    bytes += info;
  }
  for (std::uint32_t i = 0; i < frames; ++i) {
    bytes += frame;
  }
  writeBytes(path, bytes);
}

struct AudioFormat {
  const char* name;
  const char* fileName;
  std::function<void(const fs::path&)> write;
  int largestLibrary;
};

std::vector<AudioFormat> audioFormats(const fs::path& oggSong) {
  return {
      {"WAV, 32 s", "song.wav", [](const fs::path& path) { writeWav(path, shortAudioSeconds); }, librarySizes.back()},
      {"Ogg Vorbis, 101 s (asset/song.ogg)", "song.ogg",
       [oggSong](const fs::path& path) { fs::copy_file(oggSong, path); }, librarySizes.back()},
      {"MP3, 32 s, with its Info frame", "song.mp3",
       [](const fs::path& path) { writeMp3(path, shortAudioSeconds, true); }, librarySizes.back()},
      // Counted by reading the whole file: 10,000 of these would take minutes of openings.
      {"MP3, 32 s, no Info frame", "song.mp3", [](const fs::path& path) { writeMp3(path, shortAudioSeconds, false); },
       librarySizes.at(1)},
      {"MP3, 4 min, no Info frame", "song.mp3", [](const fs::path& path) { writeMp3(path, longAudioSeconds, false); },
       librarySizes.at(1)},
  };
}

double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Spread {
  double median;
  double fastest;
  double slowest;
};

Spread spreadOf(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times.at(times.size() / 2), times.front(), times.back()};
}

// `work` once not counted, then `times` times.
Spread timed(int times, const std::function<void()>& prepare, const std::function<void()>& work) {
  prepare();
  work();
  std::vector<double> seconds;
  for (int i = 0; i < times; ++i) {
    prepare();
    seconds.push_back(secondsOf(work));
  }
  return spreadOf(seconds);
}

// The scratch folder, removed with everything in it at the end, whatever happened.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "bramblebeat-library-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      folder_ = pattern;
    }
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  Scratch(Scratch&&) = delete;
  Scratch& operator=(Scratch&&) = delete;

  [[nodiscard]] const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
};

class Library {
 public:
  Library(const fs::path& data, const AudioFormat& format) : format_(format), songs_(data / "bramblebeat" / "songs") {
    fs::remove_all(songs_);
    fs::create_directories(songs_);
    audio_ = data / format.fileName;
    fs::remove(audio_);
    format.write(audio_);
    plays_ = data / "bramblebeat" / "plays.tsv";
  }

  // Folders added up to `folders`, the plays written again over them all.
  void growTo(int folders) {
    for (int number = folders_ + 1; number <= folders; ++number) {
      const fs::path folder = songs_ / large_library::folderName(number);
      fs::create_directory(folder);
      std::ofstream(folder / "chart.txt", std::ios::binary) << large_library::chartOf(number, format_.fileName);
      fs::create_hard_link(audio_, folder / format_.fileName);
    }
    folders_ = folders;
    large_library::writePlays(plays_, folders);
  }

  [[nodiscard]] std::string folderPath(int number) const {
    return (songs_ / large_library::folderName(number)).string();
  }

 private:
  const AudioFormat& format_;
  fs::path songs_;
  fs::path audio_;
  fs::path plays_;
  int folders_ = 0;
};

void closeSelect() {
  game.songs.clear();
  game.songs.shrink_to_fit();
  game.selectOpen = false;
}

// The select opened on the whole library, every song playable, and the songs with plays with their best.
bool openedWhole(int folders) {
  const std::size_t playable =
      std::count_if(game.songs.begin(), game.songs.end(), [](const SongEntry& song) { return song.playable(); });
  const std::size_t withBest =
      std::count_if(game.songs.begin(), game.songs.end(), [](const SongEntry& song) { return song.bestKnown; });
  const auto songs = static_cast<std::size_t>(folders) + 1;
  const std::size_t played = std::min<std::size_t>(songs, large_library::keptPlays);
  if (!game.selectOpen || game.songs.size() != songs || playable != songs || withBest != played) {
    std::fprintf(stderr, "the select opened on %zu songs, %zu playable, %zu with a best; expected %zu, all, %zu\n",
                 game.songs.size(), playable, withBest, songs, played);
    return false;
  }
  return true;
}

void printSpread(const char* format, int folders, int openings, const Spread& spread) {
  constexpr double millisecondsPerSecond = 1000.0;
  std::printf("%-36s %7d %9.2f ms %9.2f ms %9.2f ms %5d\n", format, folders, spread.median * millisecondsPerSecond,
              spread.fastest * millisecondsPerSecond, spread.slowest * millisecondsPerSecond, openings);
}

// At 1,000 folders: the library's read and the bests' each alone, and a song's audio opened and its chart read and
// checked, each over all the folders.
// Returns a chart's file read with a limit just above its size, for the cost of readSongFile's buffer.
double printBreakdown(const char* format, const Library& library, const char* audioFile) {
  constexpr double microsecondsPerSecond = 1e6;
  constexpr double millisecondsPerSecond = 1000.0;
  const int times = openingsOf(breakdownSize);
  const Spread read = timed(
      times, [] {}, [] { (void)readSongLibrary(); });
  const Spread bests = timed(
      times, [] {}, [] { (void)bestOfEachSong(); });
  const Spread audio = timed(
      times, [] {},
      [&] {
        for (int number = 1; number <= breakdownSize; ++number) {
          const Music music = LoadMusicStream(pathIn(library.folderPath(number), audioFile).c_str());
          UnloadMusicStream(music);
        }
      });
  // A string of its own for each chart, as the library's read has.
  const auto chartFiles = [&](std::size_t limit) {
    return timed(
        times, [] {},
        [&] {
          for (int number = 1; number <= breakdownSize; ++number) {
            std::string text;
            (void)readSongFile(pathIn(library.folderPath(number), chartFileName), limit, text);
          }
        });
  };
  const Spread chartFile = chartFiles(maxChartBytes);
  std::vector<std::string> charts(breakdownSize);
  for (int number = 1; number <= breakdownSize; ++number) {
    (void)readSongFile(pathIn(library.folderPath(number), chartFileName), maxChartBytes, charts.at(number - 1));
    charts.at(number - 1).shrink_to_fit();
  }
  const Spread chartText = timed(
      times, [] {},
      [&] {
        for (const std::string& text : charts) {
          (void)readChartText(text);
        }
      });
  const auto perSong = [](const Spread& spread) { return spread.median * microsecondsPerSecond / breakdownSize; };
  std::printf("%-36s %9.2f ms %9.1f us %9.1f us %9.1f us %9.2f ms\n", format, read.median * millisecondsPerSecond,
              perSong(audio), perSong(chartFile), perSong(chartText), bests.median * millisecondsPerSecond);
  return perSong(chartFiles(smallLimit));
}

}  // namespace

// An argument keeps only the formats whose name holds it: "MP3".
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  SetTraceLogLevel(LOG_ERROR);  // without a sound device each stream would say it has no buffer
  const AssetPaths assets = findAssets();
  if (!fs::is_regular_file(assets.song.data())) {
    std::fprintf(stderr, "song_library_benchmark: %s not found (run it from the checkout)\n", assets.song.data());
    return 1;
  }
  const Scratch scratch;
  if (scratch.folder().empty()) {
    std::fprintf(stderr, "song_library_benchmark: no scratch folder\n");
    return 1;
  }
  const fs::path data = scratch.folder() / "data";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  std::vector<AudioFormat> formats = audioFormats(assets.song.data());
  std::erase_if(formats,
                [&](const AudioFormat& format) { return std::string(format.name).find(only) == std::string::npos; });

  std::printf(
      "Opening the song select (the library read, then each song's best from %d plays kept),\n"
      "the real raylib without a sound device; a folder is a chart of %d notes and its audio:\n",
      large_library::keptPlays, large_library::notesPerChart);
  std::printf("%-36s %7s %12s %12s %12s %5s\n", "audio", "folders", "median", "fastest", "slowest", "times");
  for (const AudioFormat& format : formats) {
    Library library(data, format);
    for (const int folders : librarySizes) {
      if (folders > format.largestLibrary) {
        continue;
      }
      library.growTo(folders);
      const int openings = openingsOf(folders);
      const Spread spread = timed(openings, closeSelect, [] { (void)openSongSelect(); });
      // The last opening is looked at: every opening reads the same.
      const bool whole = openedWhole(folders);
      closeSelect();
      if (!whole) {
        return 1;
      }
      printSpread(format.name, folders, openings, spread);
    }
  }

  std::printf(
      "\nWhere the time goes at %d folders (medians): the library's read, of which a song's audio opened\n"
      "(LoadMusicStream and UnloadMusicStream), its chart's file read (readSongFile) and its text checked\n"
      "(readChartText), each a song; and the bests read from the plays:\n",
      breakdownSize);
  std::printf("%-36s %12s %12s %12s %12s %12s\n", "audio", "library", "audio", "chart file", "chart text", "bests");
  double smallChartFile = 0.0;
  for (const AudioFormat& format : formats) {
    Library library(data, format);
    library.growTo(breakdownSize);
    smallChartFile = printBreakdown(format.name, library, format.fileName);
  }
  std::printf(
      "A chart's file read with a limit of %zu bytes in place of %zu: %.1f us. readSongFile makes its buffer\n"
      "limit + 1 bytes, zero-filled, whatever the file's size.\n",
      smallLimit, maxChartBytes, smallChartFile);
  return 0;
}
