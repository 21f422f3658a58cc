// The plays' text form on any bytes, a line at a time: no crash or sanitizer
// report; a header is never read as a play; a line with a newer version's
// column after it is still a play or a header if it was one.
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
    return;  // its line end: nothing follows it on the line
  }
  const std::string longer = std::string(line) + "\tnewer";
  fuzzCheck(!header || isRecordsHeader(longer), "a header with more names is a header");
  fuzzCheck(!play || readPlayLine(longer).has_value(), "a play with more columns is a play");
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
