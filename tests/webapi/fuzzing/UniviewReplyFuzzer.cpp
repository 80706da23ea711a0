// libFuzzer target: the LAPI replies a Uniview camera gives the adapter: capabilities and stream details.
#include "tests/webapi/fuzzing/AdapterReaders.h"
#include "webapi/UniviewCGI.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::RunAdapterReaders(data, size, &UniviewCGI::CapabilityTextOf, &UniviewCGI::StreamSettingsOf);
}
