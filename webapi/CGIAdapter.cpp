#include "webapi/CGIAdapter.h"

#include <array>

#include "core/BrandTags.h"
#include "webapi/AbilityCGI.h"
#include "webapi/LilinCGI.h"
#include "webapi/MilesightCGI.h"
#include "webapi/RaySharpCGI.h"
#include "webapi/TVTCGI.h"
#include "webapi/UniviewCGI.h"

// The Uniview adapter has no activation of its own: the wrapper answers it.
template <>
struct CGIAdapterTraits<UniviewCGI> {
  static constexpr bool kActivateDoesNothing = true;
  static constexpr int kPortForZero = 0;
};

namespace {

using AdapterFactory = CGIAdapterPtr (*)();

struct MakerEntry {
  CGIMaker maker;
  const char* name;
  // Makes the maker's CGIAdapter<T> (MakeCGIAdapter<T>). Null while the maker's adapter class is
  // not part of the build: the choice then yields no adapter and the maker's cameras answer false
  // where only their web interface can serve. An adapter plugs in by filling its entry here.
  AdapterFactory create;
  bool usesCameraNumber;  // capability request channel = host camera number
  bool usesWebPort;       // web port of the connect record instead of the ONVIF port
};

constexpr std::array<MakerEntry, 7> kMakers = {{
    {CGIMaker::None, "none", nullptr, false, false},
    {CGIMaker::TVT, "TVT", &MakeCGIAdapter<TVTCGI>, true, false},
    {CGIMaker::Milesight, "Milesight", &MakeCGIAdapter<MilesightCGI>, true, false},
    {CGIMaker::Ability, "Ability", &MakeCGIAdapter<AbilityCGI>, true, true},
    {CGIMaker::RaySharp, "RaySharp", &MakeCGIAdapter<RaySharpCGI>, true, false},
    {CGIMaker::Uniview, "Uniview", &MakeCGIAdapter<UniviewCGI>, false, false},
    {CGIMaker::Lilin, "Lilin", &MakeCGIAdapter<LilinCGI_ForTemplate>, true, false},
}};

struct BrandEntry {
  std::string_view tag;
  CGIMaker maker;
};

// In the order the capability text request tests them.
constexpr std::array<BrandEntry, 8> kBrands = {{
    {"tarnovale_6", CGIMaker::TVT},
    {"tarnovale_10", CGIMaker::TVT},
    {"tarnovale_7", CGIMaker::Milesight},
    {"tarnovale_8", CGIMaker::Ability},
    {"tarnovale_9", CGIMaker::RaySharp},
    {"tarnovale_2", CGIMaker::Uniview},
    {"uniview", CGIMaker::Uniview},
    {"tarnovale_11", CGIMaker::Lilin},
}};

const MakerEntry& EntryOf(CGIMaker maker) {
  for (const auto& entry : kMakers) {
    if (entry.maker == maker) return entry;
  }
  return kMakers.front();
}

}  // namespace

CGIMaker CGIMakerOfBrand(std::string_view brandTag) {
  for (const auto& brand : kBrands) {
    if (EqualsNoCase(brandTag, brand.tag)) return brand.maker;
  }
  return CGIMaker::None;
}

const char* CGIMakerName(CGIMaker maker) { return EntryOf(maker).name; }

CGIAdapterPtr CreateCGIAdapter(CGIMaker maker) {
  const AdapterFactory create = EntryOf(maker).create;
  if (create == nullptr) return CGIAdapterPtr(nullptr, [](ICGIAdapter*) {});
  return create();
}

bool CGIMakerUsesCameraNumber(CGIMaker maker) { return EntryOf(maker).usesCameraNumber; }
bool CGIMakerUsesWebPort(CGIMaker maker) { return EntryOf(maker).usesWebPort; }
