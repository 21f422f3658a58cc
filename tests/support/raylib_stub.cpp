/*
 * Takes the place of raylib, and of the few rlgl and OpenGL calls the game makes, so game code
 * runs with no window, graphics card or sound device. The functions with C linkage carry raylib's
 * own names, so the linker binds the game to them. Most pass their arguments to record, which
 * appends a StubCall to the global stub, and then answer from stub's fields or from a callback set
 * there. A test sets up stub, runs game code, then reads the calls back through named, names and
 * count, or looks in stub.crashes for uses that would bring the real library down.
 */
#include "support/raylib_stub.h"

#include <raylib.h>
#include <rlgl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

RaylibStub stub;

// Callbacks go with the rest of the state, so a MusicStreamModel has to be attached after the
// reset. The id counter starts over too: ids kept from before can be handed out again.
void resetStub() { stub = RaylibStub{}; }

// Size 4 x 3 with ".png" gives ".png of 4 x 3". ExportImageToMemory returns these same bytes, so a
// test can build the expected file by calling this.
std::string encodedImage(int width, int height, const char* fileType) {
  return std::string(fileType) + " of " + std::to_string(width) + " x " + std::to_string(height);
}

std::vector<StubCall> RaylibStub::named(const std::string& name) const {
  std::vector<StubCall> result;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(result),
               [&](const StubCall& c) { return c.name == name; });
  return result;
}

// Repeats are kept, so the result can be compared with an exact expected sequence.
std::vector<std::string> RaylibStub::names() const {
  std::vector<std::string> result;
  result.reserve(calls.size());
  for (const StubCall& c : calls) {
    result.push_back(c.name);
  }
  return result;
}

std::size_t RaylibStub::count(const std::string& name) const {
  return static_cast<std::size_t>(
      std::count_if(calls.begin(), calls.end(), [&](const StubCall& c) { return c.name == name; }));
}

namespace {

void record(const char* name, std::initializer_list<double> args = {}, const char* text = nullptr) {
  // The hook runs before the call is added to the list, and also when recording is off. A test can
  // use it to change stub in the middle of a frame, just before the call gets its answer.
  if (stub.onCall) {
    stub.onCall(name);
  }
  if (!stub.recordCalls) {
    return;
  }
  // The text becomes a std::string because the caller may reuse its buffer; null must turn into an
  // empty one, as a std::string cannot be made from null. The active shader is stored with each
  // call, so a draw shows which shader it ran under.
  stub.calls.push_back(StubCall{name, args, text == nullptr ? std::string{} : std::string{text}, stub.activeShader});
}

// Each kind of crash once: a frame's call would note it every frame.
void noteCrash(const char* what) {
  if (std::find(stub.crashes.begin(), stub.crashes.end(), what) == stub.crashes.end()) {
    stub.crashes.emplace_back(what);
  }
}

// A braced list of doubles refuses an integer variable as a narrowing conversion, so the channels
// are widened here. The double(...) casts in the calls to record are there for the same reason;
// floats need none.
double r(Color c) { return c.r; }
double g(Color c) { return c.g; }
double b(Color c) { return c.b; }
double a(Color c) { return c.a; }

Texture2D newTexture(int width, int height) {
  // Textures, render targets and shaders draw from one counter, so an id in a recorded call points
  // to one resource whatever its kind.
  return Texture2D{stub.nextId++, width, height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
}

// Has glReadPixels' parameters because the game calls it through the pointer rlGetProcAddress
// returns. Whatever the format and type, it deals in 4 bytes a pixel: without a callback, 2 x 2
// zeroes 16 bytes. The callback gets only the pointer and must know the size itself.
void readPixels(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels) {
  record("glReadPixels", {double(x), double(y), double(width), double(height), double(format), double(type)});
  auto* rgba = static_cast<std::uint8_t*>(pixels);
  if (stub.canvasPixels) {
    stub.canvasPixels(rgba);
  } else {
    std::fill_n(rgba, std::size_t(width) * std::size_t(height) * 4, std::uint8_t{0});
  }
}

}  // namespace

extern "C" {

void SetTraceLogLevel(int logLevel) { record("SetTraceLogLevel", {double(logLevel)}); }
void SetConfigFlags(unsigned int flags) { record("SetConfigFlags", {double(flags)}); }
void InitWindow(int width, int height, const char* title) {
  record("InitWindow", {double(width), double(height)}, title);
}
void SetWindowMinSize(int width, int height) { record("SetWindowMinSize", {double(width), double(height)}); }
void SetExitKey(int key) { record("SetExitKey", {double(key)}); }
void CloseWindow() { record("CloseWindow"); }

bool WindowShouldClose() {
  record("WindowShouldClose");
  // Without a callback the window never asks to close, so a test that runs a whole loop needs one
  // to end it.
  return stub.windowShouldClose ? stub.windowShouldClose() : false;
}

double GetTime() {
  // The time is taken before the call is recorded, so a hook that changes stub.time during GetTime
  // affects the next reading, not this one.
  const double t = stub.getTime ? stub.getTime() : stub.time;
  record("GetTime", {t});
  return t;
}

int GetScreenWidth() { return stub.screenWidth; }
int GetScreenHeight() { return stub.screenHeight; }

bool IsKeyPressed(int key) {
  record("IsKeyPressed", {double(key)});
  // Asking does not use the press up: each query in a frame gets the same answer until the fixture
  // clears the set. A key counts as held only if the test also puts it in keysDown.
  return stub.keysPressed.count(key) != 0;
}

bool IsKeyDown(int key) {
  record("IsKeyDown", {double(key)});
  return stub.keysDown.count(key) != 0;
}

bool IsMouseButtonPressed(int button) {
  record("IsMouseButtonPressed", {double(button)});
  return stub.mouseButtonsPressed.count(button) != 0;
}

bool IsMouseButtonDown(int button) {
  record("IsMouseButtonDown", {double(button)});
  return stub.mouseButtonsDown.count(button) != 0;
}

bool IsWindowFocused() { return stub.windowFocused; }
bool IsWindowMinimized() { return stub.windowMinimized; }
// Only this answer depends on gamepadsAvailable; the button and axis functions answer for a pad
// even if it is not listed there.
bool IsGamepadAvailable(int gamepad) { return stub.gamepadsAvailable.count(gamepad) != 0; }
bool IsGamepadButtonPressed(int gamepad, int button) {
  record("IsGamepadButtonPressed", {double(gamepad), double(button)});
  return stub.gamepadButtonsPressed.count({gamepad, button}) != 0;
}
bool IsGamepadButtonDown(int gamepad, int button) {
  record("IsGamepadButtonDown", {double(gamepad), double(button)});
  return stub.gamepadButtonsDown.count({gamepad, button}) != 0;
}
float GetGamepadAxisMovement(int gamepad, int axis) {
  record("GetGamepadAxisMovement", {double(gamepad), double(axis)});
  const auto found = stub.gamepadAxes.find({gamepad, axis});
  // An axis the test did not set reads as a stick at rest.
  return found == stub.gamepadAxes.end() ? 0.0F : found->second;
}
int GetTouchPointCount() { return static_cast<int>(stub.touches.size()); }
int GetTouchPointId(int index) {
  // With two touches, index 2 gives -1, and GetTouchPosition gives the origin for it.
  return index < static_cast<int>(stub.touches.size()) ? stub.touches[static_cast<std::size_t>(index)].id : -1;
}
Vector2 GetTouchPosition(int index) {
  if (index >= static_cast<int>(stub.touches.size())) {
    return Vector2{0.0F, 0.0F};
  }
  const RaylibStub::Touch& t = stub.touches[static_cast<std::size_t>(index)];
  return Vector2{t.x, t.y};
}

void BeginDrawing() { record("BeginDrawing"); }
void EndDrawing() { record("EndDrawing"); }
void ClearBackground(Color color) { record("ClearBackground", {r(color), g(color), b(color), a(color)}); }
void BeginTextureMode(RenderTexture2D target) { record("BeginTextureMode", {double(target.id)}); }
void EndTextureMode() { record("EndTextureMode"); }

void BeginShaderMode(Shader shader) {
  // Set before recording, so the BeginShaderMode entry already carries its own shader.
  // EndShaderMode likewise clears first, and its entry carries 0.
  stub.activeShader = shader.id;
  record("BeginShaderMode", {double(shader.id)});
}

void EndShaderMode() {
  stub.activeShader = 0;
  record("EndShaderMode");
}

void DrawTexturePro(Texture2D texture, Rectangle source, Rectangle dest, Vector2 origin, float rotation, Color tint) {
  // Positions in the recorded arguments: texture 0, source 1 to 4, destination 5 to 8, origin 9
  // and 10, rotation 11, tint 12 to 15. Tests read them by index, so the order must stay.
  record("DrawTexturePro", {double(texture.id), source.x, source.y, source.width, source.height, dest.x, dest.y,
                            dest.width, dest.height, origin.x, origin.y, rotation, r(tint), g(tint), b(tint), a(tint)});
}

void DrawTextureRec(Texture2D texture, Rectangle source, Vector2 position, Color tint) {
  // Here the position is at 5 and 6 and the tint at 7 to 10, unlike in DrawTexturePro.
  record("DrawTextureRec", {double(texture.id), source.x, source.y, source.width, source.height, position.x, position.y,
                            r(tint), g(tint), b(tint), a(tint)});
}

// The same arithmetic as raylib's, so recorded pop-up colours are the real ones.
Color ColorBrightness(Color color, float factor) {
  // The clamp keeps each channel within 0 to 255, which the casts at the end rely on.
  factor = std::clamp(factor, -1.0F, 1.0F);
  float red = color.r;
  float green = color.g;
  float blue = color.b;
  if (factor < 0.0F) {
    // A negative factor scales towards black: -0.25 becomes 0.75, and a channel of 100 becomes 75.
    factor = 1.0F + factor;
    red *= factor;
    green *= factor;
    blue *= factor;
  } else {
    // A positive factor covers that share of the way to white: 100 with 0.5 gives 177.5, which the
    // cast cuts to 177.
    red = (255 - red) * factor + red;
    green = (255 - green) * factor + green;
    blue = (255 - blue) * factor + blue;
  }
  return Color{static_cast<unsigned char>(red), static_cast<unsigned char>(green), static_cast<unsigned char>(blue),
               color.a};
}

Image LoadImage(const char* fileName) {
  record("LoadImage", {}, fileName);
  // A zero in either size plays a file that did not load. Otherwise the image has a size and a
  // format but null pixels.
  if (stub.imageWidth == 0 || stub.imageHeight == 0) {
    return Image{};
  }
  return Image{nullptr, stub.imageWidth, stub.imageHeight, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
}

Image ImageFromImage(Image image, Rectangle rec) {
  record("ImageFromImage", {double(image.width), double(image.height), rec.x, rec.y, rec.width, rec.height});
  // raylib's empty image has no pixel format, and nothing is copied from it.
  const bool outside = rec.x < 0 || rec.y < 0 || rec.x + rec.width > static_cast<float>(image.width) ||
                       rec.y + rec.height > static_cast<float>(image.height);
  // A cut that ends on the edge is inside: in a width of 64, x 48 with width 16 passes and width
  // 17 is noted. The cut is returned either way, so the test runs on and finds the note
  // afterwards.
  if (outside && image.format != 0) {
    noteCrash("ImageFromImage: a cut outside the image");
  }
  return Image{nullptr, static_cast<int>(rec.width), static_cast<int>(rec.height), 1,
               PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
}

// Turns the image into `newFormat` without pixels to convert, as the stand-in's images have none.
void ImageFormat(Image* image, int newFormat) {
  record("ImageFormat", {double(image->width), double(image->height), double(image->format), double(newFormat)});
  image->format = newFormat;
}

void SetWindowIcon(Image image) {
  record("SetWindowIcon", {double(image.width), double(image.height), double(image.format)});
}

Image LoadImageFromScreen() {
  record("LoadImageFromScreen");
  return Image{nullptr, stub.screenWidth, stub.screenHeight, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
}

// The encoded file names what it was made of; MemFree releases it.
unsigned char* ExportImageToMemory(Image image, const char* fileType, int* fileSize) {
  record("ExportImageToMemory", {double(image.width), double(image.height)}, fileType);
  // A failed encoding returns null and leaves fileSize as the caller had it.
  if (!stub.encodeSucceeds) {
    return nullptr;
  }
  const std::string encoded = encodedImage(image.width, image.height, fileType);
  // Comes from malloc because MemFree hands it to free. No terminating zero is added, so fileSize
  // is the only way to know the length.
  auto* bytes = static_cast<unsigned char*>(std::malloc(encoded.size()));
  std::memcpy(bytes, encoded.data(), encoded.size());
  *fileSize = static_cast<int>(encoded.size());
  return bytes;
}
void MemFree(void* ptr) {
  record("MemFree");
  std::free(ptr);
}

void DrawRectangle(int posX, int posY, int width, int height, Color color) {
  record("DrawRectangle",
         {double(posX), double(posY), double(width), double(height), r(color), g(color), b(color), a(color)});
}
void DrawCircle(int centerX, int centerY, float radius, Color color) {
  record("DrawCircle", {double(centerX), double(centerY), radius, r(color), g(color), b(color), a(color)});
}

void rlDrawRenderBatchActive() { record("rlDrawRenderBatchActive"); }
void rlEnableFramebuffer(unsigned int id) { record("rlEnableFramebuffer", {double(id)}); }
void rlDisableFramebuffer() { record("rlDisableFramebuffer"); }

void UnloadImage(Image image) { record("UnloadImage", {double(image.width), double(image.height)}); }

// Queries, like the window size: answered, not recorded.
Color* LoadImageColors(Image image) {
  if (image.width <= 0 || image.height <= 0) {
    return nullptr;
  }
  // Zeroed memory means that without an imageColors callback each pixel is transparent black. The
  // callback writes red, green, blue and alpha bytes, rows of width pixels. UnloadImageColors
  // frees the block.
  auto* pixels = static_cast<Color*>(std::calloc(std::size_t(image.width) * std::size_t(image.height), sizeof(Color)));
  if (pixels != nullptr && stub.imageColors) {
    stub.imageColors(image.width, image.height, reinterpret_cast<std::uint8_t*>(pixels));
  }
  return pixels;
}
void UnloadImageColors(Color* colors) { std::free(colors); }

Texture2D LoadTextureFromImage(Image image) {
  // Made before recording so that its id goes into the entry, which lets a test pair this load
  // with its UnloadTexture.
  const Texture2D texture = newTexture(image.width, image.height);
  record("LoadTextureFromImage", {double(image.width), double(image.height), double(texture.id)});
  return texture;
}

void UnloadTexture(Texture2D texture) { record("UnloadTexture", {double(texture.id)}); }

RenderTexture2D LoadRenderTexture(int width, int height) {
  // A render target uses two ids: with the counter at 7 the target is 7 and its texture 8.
  // BeginTextureMode records the first and the draw calls the second, so the entry holds both to
  // connect them.
  const unsigned id = stub.nextId++;
  const RenderTexture2D target{id, newTexture(width, height), Texture2D{}};
  record("LoadRenderTexture", {double(width), double(height), double(id), double(target.texture.id)});
  return target;
}

void UnloadRenderTexture(RenderTexture2D target) { record("UnloadRenderTexture", {double(target.id)}); }

void SetTextureFilter(Texture2D texture, int filter) {
  record("SetTextureFilter", {double(texture.id), double(filter)});
}

Shader LoadShaderFromMemory(const char* vsCode, const char* fsCode) {
  const Shader shader{stub.nextId++, nullptr};
  // Of the vertex source only its presence is recorded, as 1 or 0; the fragment source is kept as
  // the text.
  record("LoadShaderFromMemory", {vsCode == nullptr ? 0.0 : 1.0, double(shader.id)}, fsCode);
  return shader;
}

void UnloadShader(Shader shader) { record("UnloadShader", {double(shader.id)}); }

Font LoadFontFromImage(Image image, Color key, int firstChar) {
  record("LoadFontFromImage",
         {double(image.width), double(image.height), r(key), g(key), b(key), a(key), double(firstChar)});
  Font font{};
  font.baseSize = 8;
  // A Font has no id of its own, so its texture's id identifies it in DrawTextEx, MeasureTextEx
  // and UnloadFont. Its glyph tables stay null.
  font.texture = newTexture(image.width, image.height);
  return font;
}

void UnloadFont(Font font) { record("UnloadFont", {double(font.texture.id)}); }

void DrawTextEx(Font font, const char* text, Vector2 position, float fontSize, float spacing, Color tint) {
  record("DrawTextEx",
         {double(font.texture.id), position.x, position.y, fontSize, spacing, r(tint), g(tint), b(tint), a(tint)},
         text);
}

Vector2 MeasureTextEx(Font font, const char* text, float fontSize, float spacing) {
  record("MeasureTextEx", {double(font.texture.id), fontSize, spacing}, text);
  if (stub.textWidth) {
    return Vector2{stub.textWidth(text), fontSize};
  }
  // strlen, not a std::string: a frame's allocations are counted, and a long text's copy would be the stand-in's.
  const auto glyphs = static_cast<float>(std::strlen(text));
  // Each byte is 5 wide whatever the font size, with spacing only between them: "ABC" with spacing
  // 2 is 15 + 4 = 19. The max keeps an empty text at 0 instead of minus one spacing.
  return Vector2{glyphs * 5.0F + std::max(glyphs - 1.0F, 0.0F) * spacing, fontSize};
}

void InitAudioDevice() { record("InitAudioDevice"); }
// The stand-in's device always opens (a query: not recorded).
bool IsAudioDeviceReady() { return true; }
void CloseAudioDevice() { record("CloseAudioDevice"); }

namespace {
// A loaded music's stream buffer, as raylib gives one when an audio device is
// open. Never read through: only whether there is one matters to the game.
rAudioBuffer* streamBuffer() {
  static int buffer = 0;
  return stub.noAudioDevice ? nullptr : reinterpret_cast<rAudioBuffer*>(&buffer);
}
}  // namespace

Music LoadMusicStream(const char* fileName) {
  record("LoadMusicStream", {}, fileName);
  Music music{};
  const std::optional<unsigned> frames =
      stub.musicFileFramesAt ? stub.musicFileFramesAt(fileName) : std::optional<unsigned>{stub.musicFileFrames};
  // No value means the file did not open: the music goes back zeroed, without a decoder. A missing
  // audio device differs, leaving the decoder and frame count set and only the buffer null.
  if (!frames) {
    return music;
  }
  music.looping = true;  // raylib's own default, which the game switches off
  music.frameCount = *frames;
  music.stream.sampleRate = 44100;
  music.stream.buffer = streamBuffer();
  static int decoder = 0;  // the file opened: raylib keeps its decoder here
  music.ctxData = &decoder;
  return music;
}

// A WAV image's music, its length and rate read from the header as raylib's
// decoder reads them (a canonical 44-byte header).
Music LoadMusicStreamFromMemory(const char* fileType, const unsigned char* data, int dataSize) {
  record("LoadMusicStreamFromMemory", {double(dataSize)}, fileType);
  // Keeps the caller's pointer, not a copy, so a test may read through it only while the game
  // holds that memory.
  stub.musicData = data;
  stub.musicDataSize = dataSize;
  const auto little = [&](int at, int bytes) {
    unsigned value = 0;
    // Goes from the highest byte down, as WAV numbers are little-endian: bytes 44 AC in
    // hexadecimal give AC44, which is 44100.
    for (int i = bytes - 1; i >= 0; --i) value = value << 8U | data[at + i];
    return value;
  };
  Music music{};
  music.looping = true;
  const unsigned frameBytes = little(22, 2) * little(34, 2) / 8;
  // The frame size must be above 0 for the division below. Data of another type gives a music with
  // no frames and no buffer.
  if (std::string_view(fileType) == ".wav" && dataSize >= 44 && frameBytes > 0) {
    music.stream.sampleRate = little(24, 4);
    music.stream.channels = little(22, 2);
    // Stereo at 16 bits takes 4 bytes a frame, so 176400 bytes of samples are 44100 frames.
    music.frameCount = little(40, 4) / frameBytes;
    music.stream.buffer = streamBuffer();
  }
  return music;
}

// A Music has no id, so the frame count stands for it in the recorded calls. A test with two songs
// must give them different lengths to tell them apart.
void UnloadMusicStream(Music music) { record("UnloadMusicStream", {double(music.frameCount)}); }
void SetMusicVolume(Music music, float volume) { record("SetMusicVolume", {volume, double(music.frameCount)}); }
void PlayMusicStream(Music music) {
  record("PlayMusicStream", {double(music.frameCount)});
  // The entry is already in the list when the callback runs; the other music callbacks keep the
  // same order.
  if (stub.onPlayMusic) {
    stub.onPlayMusic();
  }
}
void StopMusicStream(Music music) { record("StopMusicStream", {double(music.frameCount)}); }
void PauseMusicStream(Music music) {
  record("PauseMusicStream", {double(music.frameCount)});
  // Pausing and resuming share one callback, told apart by the flag.
  if (stub.onPauseMusic) {
    stub.onPauseMusic(true);
  }
}
void ResumeMusicStream(Music music) {
  record("ResumeMusicStream", {double(music.frameCount)});
  if (stub.onPauseMusic) {
    stub.onPauseMusic(false);
  }
}
// Does not move the music on: the position comes from the musicTimePlayed callback alone.
void UpdateMusicStream(Music music) { record("UpdateMusicStream", {double(music.frameCount)}); }

void SeekMusicStream(Music music, float position) {
  record("SeekMusicStream", {position, double(music.frameCount)});
  if (stub.onSeekMusic) {
    stub.onSeekMusic(position);
  }
}

void AttachAudioStreamProcessor(AudioStream /*stream*/, AudioCallback processor) {
  record("AttachAudioStreamProcessor");
  // One processor is held at a time. Keeping it lets a test call it with samples of its own, as
  // the audio thread would.
  stub.musicProcessor = processor;
}
void DetachAudioStreamProcessor(AudioStream /*stream*/, AudioCallback processor) {
  record("DetachAudioStreamProcessor");
  // Detaching a processor that has since been replaced leaves the newer one in place.
  if (stub.musicProcessor == processor) {
    stub.musicProcessor = nullptr;
  }
}

void SetMusicPitch(Music music, float pitch) {
  record("SetMusicPitch", {pitch, double(music.frameCount)});
  if (stub.onMusicPitch) {
    stub.onMusicPitch(pitch);
  }
}

// Queries, like the window size: answered, not recorded.
float GetMusicTimePlayed(Music music) {
  // The misuse is noted and still answered, so it shows up in stub.crashes instead of ending the
  // test program. A music without a buffer is not noted.
  if (music.stream.buffer != nullptr && music.frameCount == 0) {
    noteCrash("GetMusicTimePlayed: a music with a stream and no frames");
  }
  return stub.musicTimePlayed ? stub.musicTimePlayed() : 0.0F;
}
bool IsAudioDeviceLost() { return stub.audioDeviceLost; }
bool ReopenAudioDevice() {
  record("ReopenAudioDevice", {});
  // A lost device comes back only if the callback says so; with no callback it stays lost. A
  // device that was not lost gives true in either case.
  if (stub.reopenAudioDevice && stub.reopenAudioDevice()) {
    stub.audioDeviceLost = false;
  }
  return !stub.audioDeviceLost;
}
float GetAudioDeviceLatency() { return stub.audioLatency ? stub.audioLatency() : 0.0F; }

// Queries about files and folders, like the window size: answered, not recorded.
bool FileExists(const char* fileName) {
  // With existingFiles unset every file exists, while an empty set means that none does.
  return !stub.existingFiles.has_value() || stub.existingFiles->count(fileName) != 0;
}
// The pointer reaches into stub's own string, so it does not outlast a change to that field or a
// reset.
const char* GetApplicationDirectory() { return stub.applicationDirectory.c_str(); }
const char* GetWorkingDirectory() { return stub.workingDirectory.c_str(); }

// The stand-in's OpenGL: only glReadPixels, which the recording asks for.
void* rlGetProcAddress(const char* procName) {
  record("rlGetProcAddress", {}, procName);
  // Other names get null, as for a function the driver lacks.
  return std::string_view(procName) == "glReadPixels" ? reinterpret_cast<void*>(&readPixels) : nullptr;
}

// raylib applies this size to streams created afterwards, so what matters is its place before the
// music load in the recorded order.
void SetAudioStreamBufferSizeDefault(int size) { record("SetAudioStreamBufferSizeDefault", {double(size)}); }

}  // extern "C"
