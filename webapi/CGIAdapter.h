// CGIAdapter<T> gives a camera maker's adapter class the ICGIAdapter interface, and the choice of
// the maker's adapter by brand tag.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "webapi/ICGIAdapter.h"

// What sets one maker's adapter apart behind the interface; an adapter's header specialises it
// where its maker differs.
template <typename T>
struct CGIAdapterTraits {
  static constexpr bool kActivateDoesNothing = false;  // ActivateDevice answers true without a request
  static constexpr int kPortForZero = 0;               // SetConnection's port 0 becomes this (0: kept)
};

template <typename T>
class CGIAdapter final : public ICGIAdapter {
 public:
  void SetConnection(const std::string& host, int port, const std::string& user, const std::string& password) override {
    const int zeroPort = CGIAdapterTraits<T>::kPortForZero;
    adapter_.SetConnection(host, port == 0 && zeroPort != 0 ? zeroPort : port, user, password);
  }
  bool GetProfileInfo(ProfileInfoBuffer* info) override { return adapter_.GetProfileInfo(info); }
  bool ActivateDevice(const std::string& newPassword) override {
    if constexpr (CGIAdapterTraits<T>::kActivateDoesNothing) {
      (void)newPassword;
      return true;
    } else {
      return adapter_.ActivateDevice(newPassword);
    }
  }
  bool GetVideoSetting(VendorVideoSettings* settings) override { return adapter_.GetVideoSetting(settings); }
  bool SetVideoSetting(VendorVideoSettings* settings) override { return adapter_.SetVideoSetting(settings); }

 private:
  T adapter_{};
};

// An adapter owned as its concrete CGIAdapter<T> (the interface has no virtual destructor).
using CGIAdapterPtr = std::unique_ptr<ICGIAdapter, void (*)(ICGIAdapter*)>;

template <typename T>
CGIAdapterPtr MakeCGIAdapter() {
  return CGIAdapterPtr(new CGIAdapter<T>(), [](ICGIAdapter* adapter) { delete static_cast<CGIAdapter<T>*>(adapter); });
}

// The camera makers served through their own web interfaces.
enum class CGIMaker {
  None,       // any other brand tag: ONVIF only
  TVT,        // tarnovale_6, tarnovale_10
  Milesight,  // tarnovale_7
  Ability,    // tarnovale_8
  RaySharp,   // tarnovale_9
  Uniview,    // tarnovale_2, uniview
  Lilin,      // tarnovale_11
};

// The maker whose adapter serves the brand tag (compared for equality without regard to case).
CGIMaker CGIMakerOfBrand(std::string_view brandTag);
// The maker's name for logs ("TVT", ...; "none").
const char* CGIMakerName(CGIMaker maker);
// A fresh adapter of the maker, made with its defaults; empty when the maker's adapter is not built.
CGIAdapterPtr CreateCGIAdapter(CGIMaker maker);
// The maker's capability request carries the host camera number as its channel (else 0).
bool CGIMakerUsesCameraNumber(CGIMaker maker);
// The maker's web interface is reached on the connect record's web port (else the ONVIF port).
bool CGIMakerUsesWebPort(CGIMaker maker);
