/*
 * Supplies the fallback bodies of the host callback class, each passing its own name to one shared
 * trace function, so a callback that the host does not override leaves a line on the debug output.
 */
#include <string>

#include "core/host/HostCallbacks.h"
#include "core/host/HostInterfaces.h"
#include "platform/DebugOutput.h"

// The std::string makes the + a concatenation; name must be a non-null, NUL-terminated string.
// "Extend" gives "<vFun> Extend".
void HostDefaultSlot(const char* name) { platform::OutputDebugString(std::string("<vFun> ") + name); }

// First non-inline virtual of the class, so under the Itanium C++ ABI the class's vtable is
// emitted with this definition.
void CVistrelObjectCallback::CameraInfoCallback(void*, int64_t) { HostDefaultSlot("CameraInfoCallback"); }
void CVistrelObjectCallback::AccessPermissionCallback(void*, int64_t) { HostDefaultSlot("AccessPermissionCallback"); }
void CVistrelObjectCallback::VideoRawCallback(VideoFrameInfo*, int64_t) { HostDefaultSlot("VideoRawCallback"); }
void CVistrelObjectCallback::VideoBmpCallback(void*, int64_t) { HostDefaultSlot("VideoBmpCallback"); }
void CVistrelObjectCallback::GetVideoInfoCallback(void*, int64_t) { HostDefaultSlot("GetVideoInfoCallback"); }
void CVistrelObjectCallback::AudioRawCallback(AudioFrameInfo*, int64_t) { HostDefaultSlot("AudioRawCallback"); }
void CVistrelObjectCallback::AudioStreamCallback(void*, int64_t) { HostDefaultSlot("AudioStreamCallback"); }
void CVistrelObjectCallback::GetAudioInfoCallback(void*, int64_t) { HostDefaultSlot("GetAudioInfoCallback"); }
void CVistrelObjectCallback::EventCallback(tagVR_STA_CALLBACK_INFO*, int64_t) { HostDefaultSlot("EventCallback"); }
void CVistrelObjectCallback::Extend(uint32_t, void*, int64_t) { HostDefaultSlot("Extend"); }
