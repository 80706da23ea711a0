// Brand tags: the camera's DeviceInformation Manufacturer text, by which per-maker behaviour is chosen.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

// Lower-case OEM brand tag -> camera maker.
const std::unordered_map<std::string, std::string>& GetBrandVendorTable();

// True when the manufacturer text is an OEM tag whose maker is the given name (both without regard to case).
bool IsBrand(std::string_view manufacturer, std::string_view maker);

std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
// Exact comparison without regard to letter case.
bool EqualsNoCase(std::string_view a, std::string_view b);
// Any of the names, exactly and without regard to case.
bool EqualsAnyNoCase(std::string_view text, std::initializer_list<std::string_view> names);
