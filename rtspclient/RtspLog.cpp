#include "rtspclient/RtspLog.h"

#include "platform/DebugOutput.h"

namespace rtspclient {

namespace {
constexpr std::string_view kTag = "[RTSP_Client] ";  // prefix of every line of this library
}

void RtspLog(std::string_view text) {
  std::string line;
  line.reserve(kTag.size() + text.size() + 1);
  line.append(kTag).append(text).append("\n");
  platform::OutputDebugString(line);
}

}  // namespace rtspclient
