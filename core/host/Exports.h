// The plug-in's exported entry points, as the host resolves them with dlsym.
#pragma once

#include <cstdint>

#include "core/host/HostCallbacks.h"
#include "core/host/HostInterfaces.h"
#include "core/host/HostRecords.h"

// Declares the C entry points by which the host drives the plug-in, with a matching
// function-pointer type for each. C linkage keeps the names unmangled so that dlsym finds them by
// plain name, and default visibility exports them even when the library is built with hidden
// symbols. A dlsym result is cast without any type check, so a changed signature must be changed
// in its Fn alias too.
#define VISTREL_EXPORT extern "C" __attribute__((visibility("default")))

// The camera object has two ways out: the out parameter and, on success, the callback's camera
// argument.
VISTREL_EXPORT int32_t VistrelConnect(ConnectInfo* info, ConnectStatusCallback* callback, IVistrelObject** out);
VISTREL_EXPORT void VistrelDisconnect(int32_t index);
VISTREL_EXPORT int32_t VistrelSetInfo(int32_t command, void* record);
VISTREL_EXPORT int32_t ONVIFSetInfo(int32_t command, int32_t a, int32_t b, void* output, OneOffInfo* camera);
VISTREL_EXPORT int32_t CreateOnvifPtr();
VISTREL_EXPORT bool DeleteOnvifPtr(void* pointer);
VISTREL_EXPORT int32_t ProfileEditDlg(OneOffInfo* camera, ProfileEditResult* result);
VISTREL_EXPORT void ReleaseDlgRes(ProfileEditResult* result);

// Function types for the host's dlsym lookups.
using VistrelConnectFn = int32_t (*)(ConnectInfo*, ConnectStatusCallback*, IVistrelObject**);
using VistrelDisconnectFn = void (*)(int32_t);
using VistrelSetInfoFn = int32_t (*)(int32_t, void*);
using ONVIFSetInfoFn = int32_t (*)(int32_t, int32_t, int32_t, void*, OneOffInfo*);
using CreateOnvifPtrFn = int32_t (*)();
using DeleteOnvifPtrFn = bool (*)(void*);
using ProfileEditDlgFn = int32_t (*)(OneOffInfo*, ProfileEditResult*);
using ReleaseDlgResFn = void (*)(ProfileEditResult*);
