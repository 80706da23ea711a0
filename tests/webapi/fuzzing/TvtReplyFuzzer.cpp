// libFuzzer target: the replies of a TVT camera's web interface through the adapter's readers.
#include "tests/webapi/fuzzing/AdapterReaders.h"
#include "webapi/TVTCGI.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::RunAdapterReaders(data, size, &TVTCGI::CapabilityTextOf, &TVTCGI::StreamConfigOf);
}
