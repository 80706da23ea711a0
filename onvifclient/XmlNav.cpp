#include "onvifclient/XmlNav.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace onvif::xml {

namespace {
// No indentation and no declaration: the text is embedded in other XML or handed to callers as is.
constexpr unsigned kRawFormat = pugi::format_raw | pugi::format_no_declaration;

std::string Trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}
}  // namespace

std::string_view LocalName(const char* qualifiedName) {
    std::string_view name(qualifiedName ? qualifiedName : "");
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node Child(const pugi::xml_node& node, std::string_view local) {
    for (auto child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && LocalName(child.name()) == local) return child;
    return {};
}

std::vector<pugi::xml_node> Children(const pugi::xml_node& node, std::string_view local) {
    std::vector<pugi::xml_node> out;
    for (auto child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && LocalName(child.name()) == local) out.push_back(child);
    return out;
}

pugi::xml_node Path(const pugi::xml_node& node, std::initializer_list<std::string_view> locals) {
    pugi::xml_node current = node;
    for (auto local : locals) {
        if (!current) break;
        current = Child(current, local);
    }
    return current;
}

std::string Text(const pugi::xml_node& node) { return node ? Trim(node.child_value()) : std::string(); }

std::string ChildText(const pugi::xml_node& node, std::string_view local) { return Text(Child(node, local)); }

std::string PathText(const pugi::xml_node& node, std::initializer_list<std::string_view> locals) {
    return Text(Path(node, locals));
}

pugi::xml_attribute Attr(const pugi::xml_node& node, std::string_view local) {
    for (auto attr = node.first_attribute(); attr; attr = attr.next_attribute())
        if (LocalName(attr.name()) == local) return attr;
    return {};
}

std::string AttrText(const pugi::xml_node& node, std::string_view local) {
    auto attr = Attr(node, local);
    return attr ? Trim(attr.value()) : std::string();
}

int ToInt(const std::string& text, int fallback) {
    if (text.empty()) return fallback;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value)) return fallback;
    return static_cast<int>(std::lround(value));
}

float ToFloat(const std::string& text, float fallback) {
    if (text.empty()) return fallback;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value)) return fallback;
    return value;
}

bool ToBool(const std::string& text) { return text == "true" || text == "1"; }

std::optional<float> OptionalFloat(const pugi::xml_node& node, std::string_view local) {
    auto child = Child(node, local);
    if (!child) return std::nullopt;
    return ToFloat(Text(child));
}

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) out.push_back(word);
    return out;
}

std::string InnerXml(const pugi::xml_node& node) {
    std::ostringstream out;
    for (auto child = node.first_child(); child; child = child.next_sibling()) child.print(out, "", kRawFormat);
    return out.str();
}

std::string OuterXml(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", kRawFormat);
    return out.str();
}

std::time_t ParseDateTime(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%lf%n", &year, &month, &day, &hour, &minute, &second, &consumed) < 6)
        return 0;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = static_cast<int>(second);
    std::time_t value = timegm(&tm);
    const char* zone = text.c_str() + consumed;
    if (*zone == '+' || *zone == '-') {
        int zoneHour = 0, zoneMinute = 0;
        if (std::sscanf(zone + 1, "%d:%d", &zoneHour, &zoneMinute) >= 1) {
            constexpr int kSecondsPerHour = 3600;  // zone offset arithmetic
            constexpr int kSecondsPerMinute = 60;
            const long offset = zoneHour * kSecondsPerHour + zoneMinute * kSecondsPerMinute;
            value += (*zone == '+') ? -offset : offset;
        }
    }
    return value;
}

long long ParseDuration(const std::string& text) {
    // P[nY][nM][nD][T[nH][nM][nS]]; years and months are taken as 365 and 30 days.
    constexpr long long kMinute = 60, kHour = 3600, kDay = 86400, kMonth = 30 * kDay, kYear = 365 * kDay;
    if (text.empty() || text[0] != 'P') return -1;
    long long total = 0;
    bool timePart = false;
    const char* p = text.c_str() + 1;
    while (*p) {
        if (*p == 'T') { timePart = true; ++p; continue; }
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        if (end == p || !*end) return -1;
        const long long whole = static_cast<long long>(value);
        switch (*end) {
            case 'Y': total += whole * kYear; break;
            case 'M': total += whole * (timePart ? kMinute : kMonth); break;
            case 'D': total += whole * kDay; break;
            case 'H': total += whole * kHour; break;
            case 'S': total += whole; break;
            default: return -1;
        }
        p = end + 1;
    }
    return total;
}

}  // namespace onvif::xml
