// Diagnostic lines of the RTSP client library.
#pragma once

#include <string>
#include <string_view>

namespace rtspclient {

// Writes one line "[RTSP_Client] <text>\n" to the debugger output.
void RtspLog(std::string_view text);

}  // namespace rtspclient
