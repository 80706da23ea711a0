#pragma once
// jsoncpp for the camera makers' web interfaces and the LAPI: parsing that reports instead of
// throwing, the 0.x meaning of isObject, typed accessors that never throw into the host, and the
// compact writer of request bodies. jsoncpp 1.9.5 throws a Json::LogicError when a value of one
// type is read as another (a number as a string, a member of an array); a camera's reply is
// outside data, so every read goes through these.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <json/json.h>

namespace webapi::json {

// Parses a reply text (comments allowed and dropped); false (out null) when it is not JSON.
bool Parse(std::string_view text, Json::Value& out) noexcept;
// The 0.x isObject: true for an object and for a null value (so a missing member passes).
inline bool IsObject0x(const Json::Value& value) noexcept { return value.isNull() || value.isObject(); }
// The same for arrays: true for an array and for a null value.
inline bool IsArray0x(const Json::Value& value) noexcept { return value.isNull() || value.isArray(); }
// The member of an object; a null value when the value is no object or lacks the member.
const Json::Value& Member(const Json::Value& value, std::string_view key) noexcept;
// Members nested by the keys in turn ("data", "channel_info", "CH1").
const Json::Value& Path(const Json::Value& value, std::initializer_list<std::string_view> keys) noexcept;
// The member to write: a null value becomes an object first; null when the value is another type.
Json::Value* WritableMember(Json::Value& value, std::string_view key) noexcept;
// Writes members nested by the keys; false when one on the way is neither an object nor null.
bool SetPath(Json::Value& value, std::initializer_list<std::string_view> keys, Json::Value newValue) noexcept;
// The text of a string value; empty for any other type.
std::string Text(const Json::Value& value) noexcept;
// Whether the value is a string equal to the text.
bool TextIs(const Json::Value& value, std::string_view text) noexcept;
// Whether the value is an integer (signed or unsigned, within 64 bits).
bool IsInteger(const Json::Value& value) noexcept;
// An integer value (or a whole real) clamped to 32 bits; fallback for any other type.
std::int32_t Int(const Json::Value& value, std::int32_t fallback = 0) noexcept;
// An integer read as the LAPI cameras' firmware reads it: its value when it is an integer that fits
// 32 bits, 0 for null, a real, a larger integer or any other type (no clamping).
std::int32_t Int32OrZero(const Json::Value& value) noexcept;
// Stores value into slot only when it is an integer that fits 32 bits; slot keeps its value otherwise.
void StoreInt(const Json::Value& value, std::int32_t& slot) noexcept;
// A LAPI status code read as an unsigned number: true for 0, also for a missing (null) member;
// false for any other number and for any other type.
bool StatusIsZero(const Json::Value& value) noexcept;
// A boolean value; an integer counts by being non-zero; false for any other type.
bool Bool(const Json::Value& value) noexcept;
// The element at that index of an array; a null value for any other type or past the end.
const Json::Value& Index(const Json::Value& value, Json::ArrayIndex index) noexcept;
// Number of elements of an array; 0 for any other type.
Json::ArrayIndex Size(const Json::Value& value) noexcept;
// How the writer spells text outside ASCII.
enum class NonAscii {
  Escaped,  // as \uXXXX escapes (a byte that is no UTF-8 as \ufffd), the LAPI bodies' form
  AsIs,     // the text's bytes unchanged, the form the RaySharp requests are sent in
};
// Compact text: no blanks, line breaks or comments, the members of each object in ascending byte
// order of their names, ended by one line feed.
std::string Write(const Json::Value& value, NonAscii nonAscii);

}  // namespace webapi::json
