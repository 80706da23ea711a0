// libFuzzer target: the replies of a Milesight camera's web interface through the adapter's readers.
#include "tests/webapi/fuzzing/AdapterReaders.h"
#include "webapi/MilesightCGI.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::RunAdapterReaders(data, size, &MilesightCGI::CapabilityTextOf, &MilesightCGI::ConfigurationOf);
}
