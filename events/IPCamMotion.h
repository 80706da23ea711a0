// The camera's motion interface: the switched-on cells of the camera's cell-motion detector as
// rectangles on the host's 360 x 240 grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/DeviceRecord.h"
#include "core/host/HostInterfaces.h"

class IRTSPClient;
class IPCamCallback;

class IPCamMotion final : public IVistrelMotion {
 public:
  IPCamMotion(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record);
  ~IPCamMotion() override;

  // Writes one 12-byte entry per active cell (at most Columns x Rows, and never more than the host's
  // array of 4,096 entries holds); false without a layout or rules.
  bool GetMotionRegion(void* regions, int32_t) override;

  // The cell-motion module's Layout text of a configuration, or empty.
  static std::string GetLayout(const onvif::AnalyticsConfig& config);
  // The number after the first Columns=" (or Rows=") that a quote closes on its line; 0 without one.
  static int GetColumns(const std::string& layout);
  static int GetRows(const std::string& layout);
  // The cell-motion rule's ActiveCells, decoded; empty when there is none or it does not decode.
  static std::vector<uint8_t> GetActiveCells(const onvif::AnalyticsConfig& config);
  static std::vector<uint8_t> DecodeActiveCells(const std::string& text);
  // Standard Base64 up to the first "=" or character outside the alphabet.
  static std::vector<uint8_t> Base64Decode(const std::string& text);
  static bool IsBase64Char(char c);
  // PackBits run-length decoding; a run cut short gives an empty result.
  static std::vector<uint8_t> PackBitsDecode(const std::vector<uint8_t>& packed);
  // Eight '0'/'1' per byte, most significant bit first, cut into complete rows of columns characters.
  static std::vector<std::string> CellsToRows(const std::vector<uint8_t>& cells, int columns);

 private:
  ONVIF_DEVICE_INDEX* record_;
  IPCamCallback* relay_;
  IRTSPClient* client_;
};
