// Namespace-agnostic navigation over pugixml trees: cameras spell prefixes differently, so every
// lookup matches the local part of an element or attribute name.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace onvif::xml {

std::string_view LocalName(const char* qualifiedName);                     // "tt:Name" -> "Name"
pugi::xml_node Child(const pugi::xml_node& node, std::string_view local);  // first child element of that local name
std::vector<pugi::xml_node> Children(const pugi::xml_node& node, std::string_view local);  // all of them, in order
pugi::xml_node Path(const pugi::xml_node& node, std::initializer_list<std::string_view> locals);  // nested Child()
std::string Text(const pugi::xml_node& node);                               // trimmed element text
std::string ChildText(const pugi::xml_node& node, std::string_view local);  // Text(Child())
std::string PathText(const pugi::xml_node& node, std::initializer_list<std::string_view> locals);
pugi::xml_attribute Attr(const pugi::xml_node& node, std::string_view local);  // attribute by local name
std::string AttrText(const pugi::xml_node& node, std::string_view local);
int ToInt(const std::string& text, int fallback = 0);  // decimal or fraction, rounded
float ToFloat(const std::string& text, float fallback = 0);
bool ToBool(const std::string& text);  // "true" / "1"
std::optional<float> OptionalFloat(const pugi::xml_node& node, std::string_view local);
std::vector<std::string> SplitList(const std::string& text);  // xs:list (white-space separated)
std::string InnerXml(const pugi::xml_node& node);             // children serialised, no indentation
std::string OuterXml(const pugi::xml_node& node);             // the element itself serialised
// xs:dateTime ("2024-05-01T10:00:00Z", fraction and offset allowed) to seconds since 1970; 0 when invalid.
std::time_t ParseDateTime(const std::string& text);
// xs:duration "PT30S" / "PT1M" / "P1DT2H" to seconds; -1 when invalid.
long long ParseDuration(const std::string& text);

}  // namespace onvif::xml
