#include "events/IPCamMotion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/OnvifDeviceOps.h"

namespace {

constexpr double kGridWidth = 360.0;  // the host's motion grid
constexpr double kGridHeight = 240.0;
constexpr size_t kRegionEntryBytes = 12;
constexpr size_t kRegionBoxOffset = 4;  // left, right, top, bottom (u16 each) follow 4 unwritten bytes
// The host's region array holds this many entries and is not told how many were written: a grid
// with more active cells than this (the camera may offer up to 65536 x 65536) has only its first
// kMaxRegionEntries cells written, row by row, never an entry past the array.
constexpr size_t kMaxRegionEntries = 4096;
constexpr int kBitsPerByte = 8;
constexpr int kBase64BitsPerChar = 6;
constexpr int kPackBitsNoOp = -128;  // control byte that stands for nothing
// The line ends a layout value cannot run across: its closing quote must stand before the next of them.
constexpr std::string_view kValueBreaks = "\n\r";

int LeadingNumber(std::string_view text) {
  size_t i = 0;
  long n = 0;
  constexpr long kLargestCount = 1 << 16;  // far beyond any cell grid; keeps the product in range
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n <= kLargestCount) n = n * 10 + (text[i++] - '0');
  return static_cast<int>(std::min(n, kLargestCount));
}

// The number at the start of the value of the first word=" that a closing quote follows on its line.
// One pass, no backtracking: layout texts of hundreds of kilobytes are read in linear time and stack.
// Only the opening matters, so Columns="22" Rows="18" gives 22 however far the line runs on.
int AttributeNumber(std::string_view layout, std::string_view word) {
  const std::string opening = std::string(word) + "=\"";
  for (size_t at = layout.find(opening); at != std::string_view::npos;) {
    const size_t value = at + opening.size();
    const size_t lineEnd = std::min(layout.find_first_of(kValueBreaks, value), layout.size());
    if (layout.substr(value, lineEnd - value).find('"') != std::string_view::npos)
      return LeadingNumber(layout.substr(value));
    // No quote closes anything on this line: a later opening on it cannot be closed either.
    at = layout.find(opening, lineEnd);
  }
  return 0;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  // Callers must check IsBase64Char first, since a character outside the alphabet comes out as 63,
  // like '/'.
  return c == '+' ? 62 : 63;
}

}  // namespace

IPCamMotion::IPCamMotion(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record)
    : record_(record), relay_(relay), client_(client) {}

IPCamMotion::~IPCamMotion() = default;

bool IPCamMotion::IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::vector<uint8_t> IPCamMotion::Base64Decode(const std::string& text) {
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (!IsBase64Char(c)) break;  // "=" and every other character end the text
    bits = bits << kBase64BitsPerChar | static_cast<uint32_t>(Base64Value(c));
    count += kBase64BitsPerChar;
    if (count >= kBitsPerByte) {
      count -= kBitsPerByte;
      // Takes the oldest eight unused bits; count says how many stay for the next byte. "TQ" gives
      // 19 and 16, so bits is 1232 and 1232 >> 4 is 77; the four bits left over are dropped.
      out.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return out;
}

std::vector<uint8_t> IPCamMotion::PackBitsDecode(const std::vector<uint8_t>& packed) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < packed.size()) {
    // The sign picks the run type: 0 to 127 copies the next 1 to 128 bytes, -1 to -127 repeats one
    // byte 2 to 128 times. FE 0F reads as -2 and gives three bytes of 0F.
    const int control = static_cast<int8_t>(packed[i++]);
    if (control >= 0) {
      const size_t length = static_cast<size_t>(control) + 1;
      // Compares with what remains; i never exceeds the size here, so the subtraction cannot wrap.
      if (packed.size() - i < length) return {};
      out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                 packed.begin() + static_cast<std::ptrdiff_t>(i + length));
      i += length;
    } else if (control != kPackBitsNoOp) {
      if (i >= packed.size()) return {};
      out.insert(out.end(), static_cast<size_t>(1 - control), packed[i++]);
    }
  }
  return out;
}

std::vector<uint8_t> IPCamMotion::DecodeActiveCells(const std::string& text) {
  return PackBitsDecode(Base64Decode(text));
}

std::vector<std::string> IPCamMotion::CellsToRows(const std::vector<uint8_t>& cells, int columns) {
  std::vector<std::string> rows;
  if (columns <= 0) return rows;
  std::string bits;
  bits.reserve(cells.size() * kBitsPerByte);
  for (const uint8_t byte : cells)
    for (int b = kBitsPerByte - 1; b >= 0; --b) bits += (byte >> b & 1) != 0 ? '1' : '0';
  const size_t width = static_cast<size_t>(columns);
  // Bits that do not fill a row are dropped: three bytes at 22 columns give one row and leave 2
  // bits.
  for (size_t start = 0; start + width <= bits.size(); start += width) rows.push_back(bits.substr(start, width));
  return rows;
}

std::string IPCamMotion::GetLayout(const onvif::AnalyticsConfig& config) {
  for (const auto& module : config.modules) {
    if (module.name.find("CellMotion") == std::string::npos) continue;
    for (const auto& item : module.parameters.elements)
      if (item.name.find("Layout") != std::string::npos) return item.xml;
    // The first matching module decides, even if a later one has a layout.
    return {};
  }
  return {};
}

int IPCamMotion::GetColumns(const std::string& layout) { return AttributeNumber(layout, "Columns"); }
int IPCamMotion::GetRows(const std::string& layout) { return AttributeNumber(layout, "Rows"); }

std::vector<uint8_t> IPCamMotion::GetActiveCells(const onvif::AnalyticsConfig& config) {
  for (const auto& rule : config.rules) {
    if (rule.type.find("CellMotion") == std::string::npos) continue;
    for (const auto& item : rule.parameters.simple)
      if (item.name.find("ActiveCells") != std::string::npos) return DecodeActiveCells(item.value);
    return {};
  }
  return {};
}

bool IPCamMotion::GetMotionRegion(void* regions, int32_t) {
  try {
    if (record_ == nullptr || regions == nullptr) return false;
    auto& ctx = record_->context;
    bool have = false;
    {
      auto lock = onvif::LockContext(ctx);
      have = !ctx.analyticsConfigs.empty();
    }
    if (!have && !OnvifGetVideoAnalyticsConfigurations(*record_)) return false;
    onvif::AnalyticsConfig config;
    {
      auto lock = onvif::LockContext(ctx);
      if (ctx.analyticsConfigs.empty()) return false;
      config = ctx.analyticsConfigs.front();
    }
    if (config.rules.empty()) return false;
    const std::string layout = GetLayout(config);
    const int columns = GetColumns(layout);
    const int rows = GetRows(layout);
    if (columns <= 0 || rows <= 0) return false;
    const std::vector<std::string> cellRows = CellsToRows(GetActiveCells(config), columns);
    const double w = kGridWidth / columns;
    const double h = kGridHeight / rows;
    auto* out = static_cast<uint8_t*>(regions);
    size_t k = 0;
    // Only the layout's rows exist: cells past them are not the camera's grid.
    const size_t usedRows = std::min(cellRows.size(), static_cast<size_t>(rows));
    for (size_t r = 0; r < usedRows && k < kMaxRegionEntries; ++r) {
      for (size_t c = 0; c < cellRows[r].size() && k < kMaxRegionEntries; ++c) {
        if (cellRows[r][c] != '1') continue;
        const double left = static_cast<double>(c) * w;
        const double top = static_cast<double>(r) * h;
        const uint16_t box[4] = {static_cast<uint16_t>(left), static_cast<uint16_t>(left + w),
                                 static_cast<uint16_t>(top), static_cast<uint16_t>(top + h)};
        std::memcpy(out + k * kRegionEntryBytes + kRegionBoxOffset, box, sizeof box);
        ++k;
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}
