// Acquirer of every other maker: "TN_DX410" for that model, else "ONVIF".
#pragma once

#include "ptz/IPTZInfoAcquier.h"

class PTZUngroup final : public IPTZInfoAcquier {
 public:
  bool Acquire(PTZInfoQuery* query) override;
};
