// The plays' text form on any bytes, a line at a time: no crash or sanitizer
// report; a header is never read as a play; a '\r' before the line's end, as
// Windows writes it, changes neither reading.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "records/records_text.h"

namespace {

void checkLine(std::string_view line) {
  const bool header = isRecordsHeader(line);
  const bool play = readPlayLine(line).has_value();
  fuzzCheck(!(header && play), "a header is not a play");
  if (line.ends_with('\r')) {
    return;  // a second '\r' would be the line's own
  }
  const std::string windows = std::string(line) + "\r";
  fuzzCheck(isRecordsHeader(windows) == header, "a '\\r' before the line end leaves a header as it was");
  fuzzCheck(readPlayLine(windows).has_value() == play, "a '\\r' before the line end leaves a play as it was");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    checkLine(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return 0;
}
