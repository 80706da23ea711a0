// One JSON object per line on stdout, written whole even when callbacks arrive on several threads.
#pragma once

#include <json/json.h>

namespace jsonlines {
void Print(const Json::Value& object);  // object must carry a "kind" member
}
