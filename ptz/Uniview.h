// Acquirer of Uniview cameras (Manufacturer exactly "UNIVIEW"): "ONVIF_AUTO" for one model, else "ONVIF".
#pragma once

#include "ptz/IPTZInfoAcquier.h"

class Uniview final : public IPTZInfoAcquier {
 public:
  bool Acquire(PTZInfoQuery* query) override;
};
