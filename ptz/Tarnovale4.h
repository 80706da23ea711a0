// Acquirer of the fourth OEM brand: the INI name of the model, else "ONVIF".
#pragma once

#include "ptz/IPTZInfoAcquier.h"

class Tarnovale4 final : public IPTZInfoAcquier {
 public:
  bool Acquire(PTZInfoQuery* query) override;
};
