/*
 * Turns stereo float samples into Ogg Vorbis bytes in memory and stores them on disk once their
 * decoded peak fits the limit. The writing step owns the loop: it encodes a working copy, decodes
 * the result through an in-memory reader, measures the peak and, if that is too high, scales the
 * copy and starts over. The file is opened only after an attempt passes, so a failure in the codec
 * leaves an existing file untouched. Both channels must hold the same number of samples, because
 * the left one's length governs every loop.
 */
#include "ogg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

namespace ogg_writer {

namespace {

void appendPage(std::vector<unsigned char>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

struct Reader {
  const std::vector<unsigned char>* bytes;
  std::size_t position;
};

// Follows fread's contract: the result counts whole items, not bytes, and 0 at the end of the data
// tells vorbisfile that the input is finished. With 10 bytes left and 4096 one-byte items wanted,
// it copies 10 and returns 10.
std::size_t readCallback(void* destination, std::size_t size, std::size_t count, void* source) {
  auto* reader = static_cast<Reader*>(source);
  const std::size_t wanted = size * count;
  const std::size_t left = reader->bytes->size() - reader->position;
  const std::size_t n = std::min(wanted, left);
  std::memcpy(destination, reader->bytes->data() + reader->position, n);
  reader->position += n;
  return size == 0 ? 0 : n / size;
}

float peakOf(const song::Stereo& audio) {
  float peak = 0;
  for (std::size_t i = 0; i < audio.left.size(); ++i) {
    peak = std::max({peak, std::abs(audio.left[i]), std::abs(audio.right[i])});
  }
  return peak;
}

}  // namespace

std::vector<unsigned char> encode(const song::Stereo& audio) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 2, song::sampleRate, quality) != 0) {
    vorbis_info_clear(&info);
    throw std::runtime_error("the Vorbis encoder refused its settings");
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "TITLE", "Bramblebeat");
  vorbis_comment_add_tag(&comment, "ARTIST", "Bramblebeat");

  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, streamSerial);

  std::vector<unsigned char> out;
  ogg_packet header;
  ogg_packet commentHeader;
  ogg_packet codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  ogg_page page;
  // Flushing, unlike pageout, forces out partly filled pages, so the three headers are complete
  // before audio begins on a fresh page, as Vorbis in Ogg requires.
  while (ogg_stream_flush(&stream, &page) != 0) {
    appendPage(out, page);
  }

  const std::size_t frames = audio.left.size();
  constexpr std::size_t chunk = 1024;
  std::size_t done = 0;
  bool finished = false;
  while (!finished) {
    const std::size_t n = std::min(chunk, frames - done);
    if (n == 0) {
      // Writing zero samples declares the end of the input. The encoder then marks its last
      // packet, and the page carrying that mark is what ends the outer loop. Empty audio comes
      // straight here.
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      std::memcpy(buffer[0], audio.left.data() + done, n * sizeof(float));
      std::memcpy(buffer[1], audio.right.data() + done, n * sizeof(float));
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      done += n;
    }
    // One chunk may complete no block or several, so everything ready is drained before more
    // samples go in.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          appendPage(out, page);
          if (ogg_page_eos(&page) != 0) {
            finished = true;
          }
        }
      }
    }
  }
  // Teardown runs opposite to setup: the block depends on the dsp state, and that state on the
  // info.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

song::Stereo decode(const std::vector<unsigned char>& bytes) {
  Reader reader{&bytes, 0};
  OggVorbis_File file;
  // Without a seek callback the stream is read once from front to back; without a close callback
  // ov_clear leaves the caller's bytes alone.
  const ov_callbacks callbacks{readCallback, nullptr, nullptr, nullptr};
  if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0) {
    throw std::runtime_error("the encoded song does not decode");
  }
  song::Stereo out;
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    // May return fewer than 4096 frames. The buffers belong to the decoder, so each batch is
    // copied out before the next read.
    const long n = ov_read_float(&file, &pcm, 4096, &section);
    if (n == 0) {
      break;
    }
    if (n < 0) {
      ov_clear(&file);
      throw std::runtime_error("the encoded song is damaged");
    }
    out.left.insert(out.left.end(), pcm[0], pcm[0] + n);
    out.right.insert(out.right.end(), pcm[1], pcm[1] + n);
  }
  ov_clear(&file);
  return out;
}

void write(const song::Stereo& audio, const std::string& path) {
  song::Stereo levelled = audio;
  std::vector<unsigned char> bytes;
  for (int attempt = 0;; ++attempt) {
    bytes = encode(levelled);
    const float peak = peakOf(decode(bytes));
    if (peak <= peakLimit) {
      break;
    }
    // Attempts 0 to 4 allow five encodes and four reductions.
    if (attempt == 4) {
      throw std::runtime_error("the encoded song stays too loud");
    }
    // The extra 2 percent leaves room for the peak to shift when the codec runs again. A peak of
    // 0.95 gives 0.88 / 0.95 * 0.98, about 0.908, and later reductions multiply onto earlier ones.
    const auto scale = static_cast<float>(peakLimit / peak * 0.98);
    for (std::size_t i = 0; i < levelled.left.size(); ++i) {
      levelled.left[i] *= scale;
      levelled.right[i] *= scale;
    }
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    throw std::runtime_error("could not write " + path);
  }
}

}  // namespace ogg_writer
