// Reading a GIF whole (DGifSlurp) and turning its frames into RGB pictures.
#include "support/gif_file.h"

#include <gif_lib.h>

std::optional<GifFile> readGif(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) {
    return std::nullopt;
  }
  std::optional<GifFile> decoded;
  // A failed decode leaves `decoded` empty; both outcomes still pass through the close below,
  // which frees what giflib holds for the file.
  if (DGifSlurp(gif) != GIF_ERROR) {
    decoded.emplace();
    decoded->width = gif->SWidth;
    decoded->height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      for (int e = 0; e < image.ExtensionBlockCount; ++e) {
        const ExtensionBlock& block = image.ExtensionBlocks[e];
        // One matching block in any frame is enough. The length test comes first, so the 11 bytes
        // are there when the name is built.
        decoded->loops = decoded->loops || (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                                            std::string(reinterpret_cast<char*>(block.Bytes), 11) == "NETSCAPE2.0");
      }
      // Zeroed first, so a frame with no graphics control block keeps delay 0.
      GraphicsControlBlock control{};
      DGifSavedExtensionToGCB(gif, i, &control);
      const GifImageDesc& desc = image.ImageDesc;
      // A frame's own palette takes precedence over the file's shared one.
      const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
      GifFrame frame{desc.Width, desc.Height, control.DelayTime, {}};
      for (int p = 0; p < desc.Width * desc.Height; ++p) {
        const GifColorType c = map->Colors[image.RasterBits[p]];
        // Red 255, green 128, blue 0 pack to 0xFF8000.
        frame.rgb.push_back((std::uint32_t{c.Red} << 16U) | (std::uint32_t{c.Green} << 8U) | c.Blue);
      }
      decoded->frames.push_back(std::move(frame));
    }
  }
  DGifCloseFile(gif, &error);
  return decoded;
}
