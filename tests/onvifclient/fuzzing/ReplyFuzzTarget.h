// Fuzz entry of the reply path: classifies one body and runs every reply parser on it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace onvif::fuzzing {

void ParseEveryReply(const std::uint8_t* data, std::size_t size);  // never throws, never crashes

}  // namespace onvif::fuzzing
