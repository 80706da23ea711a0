/*
 * Parses camera replies into a jsoncpp tree and reads or edits that tree so that bad data gives a
 * default instead of an exception. Lookups return a reference into the caller's tree or to one
 * shared null value, so they can be chained through missing levels, and the typed readers then
 * turn the null into their fallback. Such a reference is good only while the tree lives and is not
 * changed. The writing helpers work the other way and create missing objects as they descend.
 * Write is the one function outside this scheme that is not noexcept, so its callers must be ready
 * for an exception.
 */
#include "webapi/JsonValue.h"

#include <limits>
#include <memory>

namespace webapi::json {
namespace {

// A function-local static outlives every caller, so a reference to it never dangles; returning a
// temporary null would.
const Json::Value& Null() {
  static const Json::Value null;
  return null;
}

}  // namespace

bool Parse(std::string_view text, Json::Value& out) noexcept {
  out = Json::Value();
  try {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;     // jsoncpp's default, spelt out: some cameras comment their replies
    builder["collectComments"] = false;  // and the comments are not kept with the values
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (reader->parse(text.data(), text.data() + text.size(), &out, &errors)) return true;
  } catch (...) {
  }
  // A failed parse can leave part of the document in out, so it is cleared again before reporting
  // false.
  out = Json::Value();
  return false;
}

const Json::Value& Member(const Json::Value& value, std::string_view key) noexcept {
  if (!value.isObject()) return Null();
  // The key is passed as a begin and end pointer because a string_view need not end in a zero
  // byte. find does not insert a missing member.
  const Json::Value* found = value.find(key.data(), key.data() + key.size());
  return found != nullptr ? *found : Null();
}

const Json::Value& Path(const Json::Value& value, std::initializer_list<std::string_view> keys) noexcept {
  const Json::Value* at = &value;
  for (std::string_view key : keys) at = &Member(*at, key);
  return *at;
}

Json::Value* WritableMember(Json::Value& value, std::string_view key) noexcept {
  try {
    // A null becomes an object here, which lets SetPath build several missing levels in one pass.
    // Any other non-object is refused before operator[], which would throw on it.
    if (value.isNull()) value = Json::Value(Json::objectValue);
    if (!value.isObject()) return nullptr;
    return &value[std::string(key)];
  } catch (...) {
    return nullptr;
  }
}

bool SetPath(Json::Value& value, std::initializer_list<std::string_view> keys, Json::Value newValue) noexcept {
  Json::Value* at = &value;
  for (std::string_view key : keys) {
    at = WritableMember(*at, key);
    if (at == nullptr) return false;
  }
  try {
    *at = std::move(newValue);
  } catch (...) {
    return false;
  }
  return true;
}

std::string Text(const Json::Value& value) noexcept {
  try {
    return value.isString() ? value.asString() : std::string();
  } catch (...) {
    return {};
  }
}

bool TextIs(const Json::Value& value, std::string_view text) noexcept {
  return value.isString() && Text(value) == text;
}

bool IsInteger(const Json::Value& value) noexcept { return value.isInt64() || value.isUInt64(); }

std::int32_t Int(const Json::Value& value, std::int32_t fallback) noexcept {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  try {
    if (value.isInt64()) {
      const Json::Int64 v = value.asInt64();
      // Clamped, not cut to the low bits: 3000000000 gives 2147483647.
      return v < kMin ? kMin : v > kMax ? kMax : static_cast<std::int32_t>(v);
    }
    if (value.isUInt64()) return kMax;  // above every signed 64-bit value
    // Whole reals in the 64-bit range have already left through the integer branches. What arrives
    // here has a fraction or is larger still: 29.97 gives 29, 1e30 gives 2147483647.
    if (value.isDouble()) {
      const double v = value.asDouble();
      // NaN is the one value unequal to itself; converting it to an integer would be undefined.
      if (!(v == v)) return fallback;
      return v < kMin ? kMin : v > kMax ? kMax : static_cast<std::int32_t>(v);
    }
  } catch (...) {
  }
  return fallback;
}

std::int32_t Int32OrZero(const Json::Value& value) noexcept { return value.isInt() ? value.asInt() : 0; }

void StoreInt(const Json::Value& value, std::int32_t& slot) noexcept {
  if (value.isInt()) slot = value.asInt();
}

bool StatusIsZero(const Json::Value& value) noexcept {
  if (value.isNull()) return true;
  if (value.isUInt64()) return value.asUInt64() == 0;
  // Negative integers get here too, since jsoncpp's isDouble accepts every number: -1 fails
  // isUInt64 and then compares unequal to 0.
  if (value.isDouble()) return value.asDouble() == 0.0;
  return false;
}

bool Bool(const Json::Value& value) noexcept {
  if (value.isBool()) return value.asBool();
  // Int clamps, so a large value stays non-zero: 4294967296 becomes 2147483647, where plain
  // truncation to 32 bits would give 0.
  if (value.isIntegral()) return Int(value) != 0;
  return false;
}

const Json::Value& Index(const Json::Value& value, Json::ArrayIndex index) noexcept {
  if (!value.isArray() || index >= value.size()) return Null();
  return value[index];
}

Json::ArrayIndex Size(const Json::Value& value) noexcept { return value.isArray() ? value.size() : 0; }

std::string Write(const Json::Value& value, NonAscii nonAscii) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["commentStyle"] = "None";
  builder["emitUTF8"] = nonAscii == NonAscii::AsIs;
  return Json::writeString(builder, value) + "\n";
}

}  // namespace webapi::json
