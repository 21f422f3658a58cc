// A WebSocket client of the least kind a test needs (RFC 6455): one
// connection to a server on this machine, text messages each way, pings
// answered. Firefox's WebDriver BiDi server is reached through it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace web {

class WebSocket {
 public:
  // Connects to ws://127.0.0.1:`port``path` and completes the opening
  // handshake; throws std::runtime_error when the server refuses.
  WebSocket(int port, const std::string& path, std::chrono::milliseconds timeout);
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  void sendText(const std::string& text);
  // The next whole text message, or nothing if none has come within
  // `timeout`; throws once the server has closed the connection.
  std::optional<std::string> receiveText(std::chrono::milliseconds timeout);

 private:
  void handshake(int port, const std::string& path, std::chrono::milliseconds timeout);
  // Moves what has arrived into received_, waiting up to `timeout`: false if nothing came.
  bool fill(std::chrono::milliseconds timeout);
  // One whole frame from received_, if there is one: its opcode, final flag and payload.
  struct Frame {
    int opcode;
    bool final;
    std::string payload;
  };
  std::optional<Frame> takeFrame();
  void sendFrame(int opcode, const std::string& payload);

  int socket_ = -1;
  std::string received_;
  std::string partial_;  // a fragmented message's parts so far
};

}  // namespace web
