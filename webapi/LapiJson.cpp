/*
 * Parses and writes LAPI JSON documents and reads single values out of them. Member and Element
 * return a reference into the caller's tree or to one shared null, so Element(Member(root, name),
 * 0) needs no check in between, and IntOrZero, StoreInt or StatusIsZero then decides what a
 * missing value means. The root must outlive every reference taken from it.
 */
#include "webapi/LapiJson.h"

#include <exception>
#include <memory>
#include <sstream>

namespace webapi {
namespace {

const Json::Value& NullValue() {
    static const Json::Value null;
    return null;
}

}  // namespace

bool ParseJson(std::string_view text, Json::Value& root) {
    try {
        Json::CharReaderBuilder builder;
        builder["allowComments"] = true;
        builder["collectComments"] = false;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        // On a syntax error root keeps whatever the parser left in it; only an exception resets
        // it. Use root only after a true result.
        return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception&) {
        root = Json::Value();
        return false;
    }
}

std::string WriteCompactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    std::string text = Json::writeString(builder, value);
    text += '\n';
    return text;
}

const Json::Value& Member(const Json::Value& value, const char* name) {
    if (!value.isObject()) return NullValue();
    // The length is measured here, so name must be a non-null, zero-terminated text.
    const Json::Value* found = value.find(name, name + std::char_traits<char>::length(name));
    return found != nullptr ? *found : NullValue();
}

const Json::Value& Element(const Json::Value& value, Json::ArrayIndex index) {
    if (!value.isArray() || index >= value.size()) return NullValue();
    return value[index];
}

std::int32_t IntOrZero(const Json::Value& value) { return value.isInt() ? value.asInt() : 0; }

void StoreInt(const Json::Value& value, std::int32_t& slot) {
    // isInt is asked first because asInt throws on a text or on a number beyond 32 bits.
    if (value.isInt()) slot = value.asInt();
}

bool StatusIsZero(const Json::Value& value) {
    if (value.isNull()) return true;
    if (value.isUInt64()) return value.asUInt64() == 0;
    if (value.isDouble()) return value.asDouble() == 0.0;
    return false;
}

}  // namespace webapi
