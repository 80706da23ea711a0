// A base source that reaches up into the RTSP client library: the include check must refuse it.
#include "rtspclient/RtspSession.h"
