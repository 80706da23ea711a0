#pragma once
// Lilin cameras through their CGI interface: GET requests with Basic authorization, XML replies
// for the reads and the values of a write in the URL query.

#include <string>

#include "core/host/VideoRecords.h"
#include "video/CGIAdapter.h"
#include "video/VendorVideoSettings.h"
#include "webapi/AdapterConnection.h"
#include "webapi/AdapterHttpClient.h"

class LilinCGI {
public:
    // stores the target of the following requests
    void SetConnection(const std::string& host, int port, const std::string& user, const std::string& password);
    // the stream capability text from the camera's resolution list
    bool GetProfileInfo(ProfileInfoBuffer* info);
    // the encoder settings of every stream
    bool GetVideoSetting(VendorVideoSettings* settings);
    // writes the block's streams in one request
    bool SetVideoSetting(VendorVideoSettings* settings);

private:
    webapi::AdapterConnection connection_;
    webapi::AdapterHttpClient client_{webapi::AdapterKind::Lilin};
};

// The adapter class as the interface wrapper takes it.
using LilinCGI_ForTemplate = LilinCGI;

// The camera has no first-password activation: the wrapper answers true without a request.
template <>
struct CGIAdapterTraits<LilinCGI> {
    static constexpr bool kActivateDoesNothing = true;
    static constexpr int kPortForZero = 0;
};
