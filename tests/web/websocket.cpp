// The WebSocket client: the handshake, masked frames out, frames in.
#include "websocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <random>
#include <stdexcept>

namespace web {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The frame kinds receiveText tells apart, as found in the low four bits of a frame's first byte.
constexpr int opContinuation = 0x0;
constexpr int opText = 0x1;
constexpr int opClose = 0x8;
constexpr int opPing = 0x9;

std::string base64(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Comparing i + 2 with the size, instead of subtracting from the size, keeps inputs shorter than
  // two bytes from wrapping round.
  for (; i + 2 < bytes.size(); i += 3) {
    const auto n = (static_cast<unsigned char>(bytes[i]) << 16U) | (static_cast<unsigned char>(bytes[i + 1]) << 8U) |
                   static_cast<unsigned char>(bytes[i + 2]);
    for (const unsigned shift : {18U, 12U, 6U, 0U}) out.push_back(alphabet[(n >> shift) & 63U]);
  }
  // One or two bytes are left over, and '=' fills the group up to four characters. The 16-byte
  // handshake key makes five full groups and one byte more: 24 characters ending in "==".
  if (i < bytes.size()) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16U;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8U;
    out.push_back(alphabet[(n >> 18U) & 63U]);
    out.push_back(alphabet[(n >> 12U) & 63U]);
    out.push_back(i + 1 < bytes.size() ? alphabet[(n >> 6U) & 63U] : '=');
    out.push_back('=');
  }
  return out;
}

// The generator is seeded once and shared by the handshake key and the frame masks, so its values
// run on from call to call.
std::string randomBytes(std::size_t count) {
  static std::mt19937 generator{std::random_device{}()};
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFFU);
  return bytes;
}

// send may take only part of the data, so the loop goes on from what was written. MSG_NOSIGNAL
// turns a write to a closed connection into an error, thrown here, where SIGPIPE would by default
// end the process.
void writeAll(int socket, const std::string& data) {
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = send(socket, data.data() + written, data.size() - written, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write to the WebSocket");
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace

WebSocket::WebSocket(int port, const std::string& path, milliseconds timeout) {
  socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) throw std::runtime_error("cannot make a socket");
  try {
    handshake(port, path, timeout);
  } catch (...) {
    close(socket_);
    throw;
  }
}

void WebSocket::handshake(int port, const std::string& path, milliseconds timeout) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
  }
  // Small commands at exact moments: no waiting to fill a packet.
  const int on = 1;
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  writeAll(socket_, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " +
                        base64(randomBytes(16)) + "\r\nSec-WebSocket-Version: 13\r\n\r\n");
  // One deadline covers the whole answer: each fill gets only the time left, however many pieces
  // the header arrives in.
  const auto deadline = Clock::now() + timeout;
  std::size_t end = std::string::npos;
  while ((end = received_.find("\r\n\r\n")) == std::string::npos) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !fill(left)) throw std::runtime_error("no answer to the WebSocket handshake");
  }
  const std::string head = received_.substr(0, end);
  // Only the header and its blank line are removed. Frames that came in the same read stay in
  // received_ for takeFrame.
  received_.erase(0, end + 4);
  if (head.rfind("HTTP/1.1 101", 0) != 0) {
    throw std::runtime_error("the WebSocket handshake was refused: " + head.substr(0, head.find("\r\n")));
  }
}

WebSocket::~WebSocket() {
  if (socket_ >= 0) close(socket_);
}

// Appends one read's worth of bytes to received_, which may be part of a frame or several frames.
// False means nothing came in time; a connection closed by the other end throws. A wait broken by
// a signal starts again with the full timeout.
bool WebSocket::fill(milliseconds timeout) {
  for (;;) {
    pollfd readable{socket_, POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(std::max<long>(timeout.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    std::array<char, 65536> chunk{};
    const ssize_t n = recv(socket_, chunk.data(), chunk.size(), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) throw std::runtime_error("the WebSocket was closed");
    received_.append(chunk.data(), static_cast<std::size_t>(n));
    return true;
  }
}

// Takes one frame off the front of received_, or returns nothing and leaves the buffer untouched
// until the whole frame is there. Each size check comes before the bytes it covers are read, so a
// call after the next fill can simply parse from the start again.
std::optional<WebSocket::Frame> WebSocket::takeFrame() {
  if (received_.size() < 2) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(received_[i])); };
  std::size_t at = 2;
  std::uint64_t length = byte(1) & 0x7FU;
  const bool masked = (byte(1) & 0x80U) != 0;
  // 126 and 127 are not lengths but say that the real one follows in 2 or 8 bytes, highest byte
  // first: 0x01 0x2C gives 300.
  if (length >= 126) {
    const std::size_t bytes = length == 126 ? 2 : 8;
    if (received_.size() < at + bytes) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < bytes; ++i) length = (length << 8U) | byte(at + i);
    at += bytes;
  }
  std::string mask;
  if (masked) {
    if (received_.size() < at + 4) return std::nullopt;
    mask = received_.substr(at, 4);
    at += 4;
  }
  if (received_.size() < at + length) return std::nullopt;
  Frame frame{static_cast<int>(byte(0) & 0x0FU), (byte(0) & 0x80U) != 0, received_.substr(at, length)};
  if (masked) {
    for (std::size_t i = 0; i < frame.payload.size(); ++i) frame.payload[i] ^= mask[i % 4];
  }
  received_.erase(0, at + length);
  return frame;
}

// Frames already buffered are handled before any waiting. A message split over frames gathers in
// partial_, which outlives the call, so a timeout between two fragments loses nothing and the next
// call carries on. Pings are answered only while this runs.
std::optional<std::string> WebSocket::receiveText(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    while (auto frame = takeFrame()) {
      if (frame->opcode == opPing) {
        // 0xA is the pong, which has to carry the ping's payload back.
        sendFrame(0xA, frame->payload);
      } else if (frame->opcode == opClose) {
        throw std::runtime_error("the server closed the WebSocket");
      } else if (frame->opcode == opText || frame->opcode == opContinuation) {
        partial_ += frame->payload;
        if (frame->final) {
          std::string message;
          // The swap also empties partial_, ready for the next message.
          message.swap(partial_);
          return message;
        }
      }
    }
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    // With a timeout of 0, `left` can still round to 0 here, and fill then picks up what has
    // already arrived without waiting.
    if (left.count() < 0 || !fill(left)) return std::nullopt;
  }
}

// Each payload goes out as a single frame with the final bit set, never in fragments.
void WebSocket::sendFrame(int opcode, const std::string& payload) {
  // A client masks every frame it sends.
  std::string frame(1, static_cast<char>(0x80U | static_cast<unsigned>(opcode)));
  const std::uint64_t length = payload.size();
  // The length takes the shortest of three forms, and the 0x80 beside it marks the frame as
  // masked. A payload of 300 bytes is written as 126, then 0x01 0x2C.
  if (length < 126) {
    frame.push_back(static_cast<char>(0x80U | length));
  } else if (length < 65536) {
    frame.push_back(static_cast<char>(0x80U | 126U));
    for (const unsigned shift : {8U, 0U}) frame.push_back(static_cast<char>((length >> shift) & 0xFFU));
  } else {
    frame.push_back(static_cast<char>(0x80U | 127U));
    // The loop leaves by the break because `shift` is unsigned: a condition of shift >= 0 would
    // always hold, and 0 - 8 would wrap round.
    for (unsigned shift = 56;; shift -= 8) {
      frame.push_back(static_cast<char>((length >> shift) & 0xFFU));
      if (shift == 0) break;
    }
  }
  // Every frame gets a new mask, sent just ahead of the payload so that the server can undo the
  // XOR.
  const std::string mask = randomBytes(4);
  frame += mask;
  for (std::size_t i = 0; i < payload.size(); ++i) frame.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
  writeAll(socket_, frame);
}

void WebSocket::sendText(const std::string& text) { sendFrame(opText, text); }

}  // namespace web
