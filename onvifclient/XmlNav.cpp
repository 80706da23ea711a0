/*
 * Navigates pugixml trees by local name, whatever prefixes a camera uses, and converts the texts
 * found into numbers, flags, lists, times and durations. A missing node travels on as an empty
 * handle, so a chain of lookups needs no checks in between and ends in an empty text, a fallback
 * or no value. The date parser moves one pointer through the text with small helpers that report
 * failure, then computes UTC seconds arithmetically. The nodes returned are handles into the
 * caller's document and are valid only as long as it is.
 */
#include "onvifclient/XmlNav.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace onvif::xml {

namespace {
// No indentation and no declaration: the text is embedded in other XML or handed to callers as is.
constexpr unsigned kRawFormat = pugi::format_raw | pugi::format_no_declaration;

std::string Trim(std::string_view text) {
  // The casts below are needed because isspace is undefined for negative char values, as in UTF-8
  // bytes. For blank text begin reaches end and the result is empty.
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}
}  // namespace

// "tt:Name" gives "Name". The view points into the given name, so it must not outlive the document
// that holds it.
std::string_view LocalName(const char* qualifiedName) {
  std::string_view name(qualifiedName ? qualifiedName : "");
  const auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node Child(const pugi::xml_node& node, std::string_view local) {
  // Looks at direct children only and takes the first match in document order; an empty node has
  // no children and gives an empty handle.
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
    // One missing step ends the walk with an empty handle. An empty list of names returns the
    // starting node itself.
    if (!current) break;
    current = Child(current, local);
  }
  return current;
}

// child_value yields the first text or CDATA child, so text that follows a nested element is not
// included.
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
  // Read as a double so that fractional or exponent forms work: "29.97" gives 30 and "1e3" gives
  // 1000. Text after the number is ignored, and text without a leading number gives the fallback.
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(value)) return fallback;
  return static_cast<int>(std::lround(value));
}

float ToFloat(const std::string& text, float fallback) {
  if (text.empty()) return fallback;
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  // strtof turns a value too large for float into infinity, so "1e60" gives the fallback, as "nan"
  // does.
  if (end == text.c_str() || !std::isfinite(value)) return fallback;
  return value;
}

// Accepts the two true spellings of an XML boolean; any other text, "TRUE" and the empty one
// included, counts as false.
bool ToBool(const std::string& text) { return text == "true" || text == "1"; }

std::optional<float> OptionalFloat(const pugi::xml_node& node, std::string_view local) {
  auto child = Child(node, local);
  // No value means the element is absent. One that is present but unreadable gives ToFloat's
  // default fallback instead.
  if (!child) return std::nullopt;
  return ToFloat(Text(child));
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream stream(text);
  // Extraction skips runs of whitespace, so "a  b\nc" gives three words and blank text gives none.
  for (std::string word; stream >> word;) out.push_back(word);
  return out;
}

namespace {
// Serialises straight into a text, without a stream in between.
class TextWriter final : public pugi::xml_writer {
 public:
  explicit TextWriter(std::string& out) : out_(out) {}
  // pugixml may deliver the output in several pieces, so each one is appended.
  void write(const void* data, std::size_t size) override { out_.append(static_cast<const char*>(data), size); }

 private:
  std::string& out_;
};
}  // namespace

std::string InnerXml(const pugi::xml_node& node) {
  std::string out;
  TextWriter writer(out);
  // Text children are printed too: for <a>x<b>1</b></a> the result is x<b>1</b>. Prefixes declared
  // on node or its ancestors are not declared again in the output.
  for (auto child = node.first_child(); child; child = child.next_sibling()) child.print(writer, "", kRawFormat);
  return out;
}

std::string OuterXml(const pugi::xml_node& node) {
  std::string out;
  TextWriter writer(out);
  node.print(writer, "", kRawFormat);
  return out;
}

namespace {
// Reads an unsigned decimal of exactly the given number of digits at p; false otherwise.
bool Digits(const char*& p, const char* end, int count, int& value) {
  // Checked first so that from_chars is never given a range past the end. p moves only on success.
  if (end - p < count) return false;
  const auto [next, ec] = std::from_chars(p, p + count, value);
  if (ec != std::errc() || next != p + count) return false;
  p = next;
  return true;
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar, as timegm counts
// them (a day past the month's end runs into the next month), without its time-zone machinery.
long long DaysSince1970(int year, int month, int day) {
  constexpr int kDaysPerEra = 146097, kYearsPerEra = 400, kEpochShift = 719468;  // 0000-03-01 to 1970-01-01
  constexpr int kMonthsFromMarch = 9, kDaysPer5Months = 153;
  // Years are counted from March, so a leap day is the last day of its year; January and February
  // belong to the year before.
  const int y = month <= 2 ? year - 1 : year;
  // Rounds down for negative years as well: January of year 0 has y = -1, which gives era -1 and
  // year 399 of it.
  const int era = (y >= 0 ? y : y - (kYearsPerEra - 1)) / kYearsPerEra;
  const int yearOfEra = y - era * kYearsPerEra;
  const int shiftedMonth = month > 2 ? month - 3 : month + kMonthsFromMarch;
  // From March on, month lengths repeat as 31, 30, 31, 30, 31, which is 153 days per five months.
  // For 1 May the shifted month is 2 and (306 + 2) / 5 = 61, the days of March and April.
  const int dayOfYear = (kDaysPer5Months * shiftedMonth + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // For 2000-03-01 the era is 5 and the day of the era 0, so the result is 5 * 146097 - 719468 =
  // 11017.
  return static_cast<long long>(era) * kDaysPerEra + dayOfEra - kEpochShift;
}

bool Expect(const char*& p, const char* end, char c) {
  // The end is tested before p is read, so a text that breaks off fails here.
  if (p == end || *p != c) return false;
  ++p;
  return true;
}
}  // namespace

std::time_t ParseDateTime(const std::string& text) {
  // YYYY-MM-DDThh:mm:ss[.fff][Z|(+|-)hh:mm]
  constexpr int kYearDigits = 4, kFieldDigits = 2;
  constexpr long long kSecondsPerDay = 86400;
  constexpr int kSecondsPerHour = 3600, kSecondsPerMinute = 60;
  constexpr int kMaxMonth = 12, kMaxDay = 31, kMaxHour = 24, kMaxMinute = 59, kMaxSecond = 60;
  const char* p = text.data();
  const char* end = p + text.size();
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The chain stops at the first field or separator that does not fit, and 0 stands for an
  // unreadable time.
  if (!Digits(p, end, kYearDigits, year) || !Expect(p, end, '-') || !Digits(p, end, kFieldDigits, month) ||
      !Expect(p, end, '-') || !Digits(p, end, kFieldDigits, day) || !Expect(p, end, 'T') ||
      !Digits(p, end, kFieldDigits, hour) || !Expect(p, end, ':') || !Digits(p, end, kFieldDigits, minute) ||
      !Expect(p, end, ':') || !Digits(p, end, kFieldDigits, second))
    return 0;
  // Hour 24 and second 60 are let through for end-of-day midnight and leap seconds; the sum below
  // carries them into the next day or minute.
  if (month < 1 || month > kMaxMonth || day < 1 || day > kMaxDay || hour > kMaxHour || minute > kMaxMinute ||
      second > kMaxSecond)
    return 0;
  // Fractions are skipped, not rounded, since the result counts whole seconds.
  if (p != end && *p == '.') {
    ++p;
    while (p != end && std::isdigit(static_cast<unsigned char>(*p))) ++p;
  }
  long offset = 0;
  // With "Z" or no zone at all the offset stays 0 and the time is taken as UTC.
  if (p != end && (*p == '+' || *p == '-')) {
    const bool east = *p == '+';
    ++p;
    int zoneHour = 0, zoneMinute = 0;
    if (!Digits(p, end, kFieldDigits, zoneHour) || !Expect(p, end, ':') || !Digits(p, end, kFieldDigits, zoneMinute))
      return 0;
    offset = zoneHour * kSecondsPerHour + zoneMinute * kSecondsPerMinute;
    // Zones east of Greenwich are ahead of UTC, so their offset is subtracted: 12:00:00+02:00
    // becomes 10:00:00 UTC.
    if (east) offset = -offset;
  }
  return static_cast<std::time_t>(DaysSince1970(year, month, day) * kSecondsPerDay + hour * kSecondsPerHour +
                                  minute * kSecondsPerMinute + second + offset);
}

long long ParseDuration(const std::string& text) {
  // P[nY][nM][nD][T[nH][nM][nS]]; years and months are taken as 365 and 30 days.
  constexpr long long kMinute = 60, kHour = 3600, kDay = 86400, kMonth = 30 * kDay, kYear = 365 * kDay;
  constexpr double kMaxComponent = 1e6;  // a million of any unit: far past any camera duration, no overflow
  // -1 marks an invalid duration, as 0 is a valid one.
  if (text.empty() || text[0] != 'P') return -1;
  long long total = 0;
  bool timePart = false;
  const char* p = text.c_str() + 1;
  while (*p) {
    if (*p == 'T') {
      // From here on "M" means minutes: "P1M" is 2592000 seconds, "PT1M" is 60.
      timePart = true;
      ++p;
      continue;
    }
    char* end = nullptr;
    const double value = std::strtod(p, &end);
    // Rejects a missing number, a number without a unit as in "PT5", and negative or huge values.
    // Written as !(value >= 0), the test also catches NaN, for which every comparison is false.
    if (end == p || !*end || !(value >= 0) || value > kMaxComponent) return -1;
    // The fraction of a component is dropped, so "PT1.5S" counts as 1 second.
    const long long whole = static_cast<long long>(value);
    switch (*end) {
      case 'Y': total += whole * kYear; break;
      case 'M': total += whole * (timePart ? kMinute : kMonth); break;
      case 'D': total += whole * kDay; break;
      case 'H': total += whole * kHour; break;
      case 'S': total += whole; break;
      default: return -1;
    }
    // Continues behind the unit letter: "PT1H30M" adds 3600, then 1800, and returns 5400.
    p = end + 1;
  }
  return total;
}

}  // namespace onvif::xml
