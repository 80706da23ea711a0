#pragma once
// Reading and writing the LAPI's JSON documents with jsoncpp, through accessors that never throw:
// a member of a value that is no object, or an element of a value that is no array, reads as null.

#include <json/json.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace webapi {

// Parses one JSON document (comments allowed); false when the text is no JSON.
bool ParseJson(std::string_view text, Json::Value& root);
// The compact text of a value: no blanks or line breaks, members in ascending byte order of their
// names, one line feed at the end.
std::string WriteCompactJson(const Json::Value& value);

// The older jsoncpp meaning of an object test: an object, or null (so a missing member passes).
inline bool IsObjectOrNull(const Json::Value& value) { return value.isObject() || value.isNull(); }
// The same for arrays.
inline bool IsArrayOrNull(const Json::Value& value) { return value.isArray() || value.isNull(); }

// The member of an object; null for a missing member or when value is no object.
const Json::Value& Member(const Json::Value& value, const char* name);
// The element of an array; null past its end or when value is no array.
const Json::Value& Element(const Json::Value& value, Json::ArrayIndex index);
// An integer member read as the camera's firmware reads it: its value when it is an integer that
// fits 32 bits, 0 for null or any other type.
std::int32_t IntOrZero(const Json::Value& value);
// Stores value into slot only when it is an integer that fits 32 bits.
void StoreInt(const Json::Value& value, std::int32_t& slot);
// A status code read as an unsigned number: true for 0, also for a missing (null) member; false for
// any other number and for any other type.
bool StatusIsZero(const Json::Value& value);

}  // namespace webapi
