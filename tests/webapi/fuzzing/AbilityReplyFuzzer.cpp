// libFuzzer target: the list replies of an Ability camera's CGI programs through the adapter's readers.
#include "tests/webapi/fuzzing/AdapterReaders.h"
#include "webapi/AbilityCGI.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = [](std::string_view reply, std::string& out) {
    out = AbilityCGI::CapabilityText(std::string(reply));
  };
  const auto settings = [](std::string_view reply, VendorVideoSettings& block) {
    AbilityCGI::VideoSettingsOf(std::string(reply), block);
  };
  return fuzzing::RunAdapterReaders(data, size, text, settings);
}
