// Classifies a camera's HTTP reply: SOAP envelope, fault texts, and the response element of the body.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace onvif {

class SoapReply {
 public:
  // Parses body (no DTD, no entity expansion beyond the XML built-ins). httpStatus 0: not HTTP.
  static SoapReply Parse(std::string_view body, long httpStatus);

  int error = 0;                    // kErr*: 0, kErrNoBody, kErrNotSoap, kErrParse or kErrRefused
  bool fault = false;               // the body held a SOAP Fault
  bool authorizationFault = false;  // the fault (or HTTP 401) refuses the credentials
  std::string faultCode, faultSubcode, faultReason;
  pugi::xml_node response;  // first element inside the Body (empty unless error is 0)

 private:
  std::shared_ptr<pugi::xml_document> document_;  // keeps response valid
};

}  // namespace onvif
