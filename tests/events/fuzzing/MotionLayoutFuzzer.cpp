// libFuzzer target: a camera's cell-motion configuration (its layout text, a zero byte, then its
// ActiveCells text) through the layout and cell readers and the region list written for the host.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/DeviceRecord.h"
#include "events/IPCamMotion.h"

namespace {
constexpr std::size_t kHostRegionEntries = 4096;  // the entries a host's region array holds
constexpr std::size_t kRegionEntryBytes = 12;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string layout(input.substr(0, cut));
  const std::string cells(cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1));
  const int columns = IPCamMotion::GetColumns(layout);
  const int rows = IPCamMotion::GetRows(layout);
  if (columns < 0 || rows < 0) __builtin_trap();
  const std::vector<std::uint8_t> decoded = IPCamMotion::DecodeActiveCells(cells);
  if (columns > 0) IPCamMotion::CellsToRows(decoded, columns);

  ONVIF_DEVICE_INDEX record;
  onvif::AnalyticsConfig config;
  config.modules.push_back({"MyCellMotionModule", "tt:CellMotionEngine", {}});
  config.modules.back().parameters.elements.push_back({"Layout", layout});
  config.rules.push_back({"MyMotionDetectorRule", "tt:CellMotionDetector", {}});
  config.rules.back().parameters.simple.push_back({"ActiveCells", cells});
  record.context.analyticsConfigs.push_back(config);
  IPCamMotion motion(nullptr, nullptr, &record);
  std::vector<std::uint8_t> regions(kHostRegionEntries * kRegionEntryBytes);
  motion.GetMotionRegion(regions.data(), 0);
  return 0;
}
