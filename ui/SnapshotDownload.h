#pragma once
// The camera's snapshot: its URI pointed at the camera the plug-in logged in to, and the picture
// downloaded over HTTP into the temporary folder.

#include <string>

// The URI with the device's host in place of another host, and the device's port added when it names
// none. The camera's credentials go with the download, so only a URI whose host is exactly the
// device's keeps its host. An empty or unparsable URI comes back unchanged.
std::string FixSnapshotUri(const std::string& uri, const std::string& deviceHost, int devicePort);

// Downloads uri with the camera's user name and password (HTTP Digest when the camera asks) and on
// status 200 writes the body to "preview.jpg" in the temporary folder, whose path goes to picturePath
// (empty when no picture was written). Answers the HTTP status, 503 when the transport failed.
int SendDLWHttpRequest(const std::string& uri, const std::string& user, const std::string& password,
                       std::string& picturePath);

// Where the snapshot goes: "preview.jpg" in the temporary folder.
std::string SnapshotFilePath();
