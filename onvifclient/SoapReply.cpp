/*
 * Turns a reply body and its HTTP status into a SoapReply through ordered checks: size, blank
 * body, XML syntax, envelope, fault, status and response element. The first check that fails sets
 * the error and ends the parsing. Status 0 is treated like 200 throughout. Refused credentials are
 * recorded separately from the error, first from the status and then from the fault codes.
 */
#include "onvifclient/SoapReply.h"

#include <array>

#include "onvifclient/ClientSettings.h"
#include "onvifclient/OnvifRecords.h"
#include "onvifclient/XmlNav.h"

namespace onvif {

namespace {
// Built-in entities and character references only; pugixml never reads a DTD or expands its entities.
constexpr unsigned kParseOptions = pugi::parse_default & ~pugi::parse_doctype;
constexpr long kHttpOk = 200;
constexpr long kHttpUnauthorized = 401;
constexpr long kHttpForbidden = 403;

// Subcodes by which cameras refuse credentials (ONVIF ter:NotAuthorized, WS-Security failures).
constexpr std::array<std::string_view, 4> kAuthorizationSubcodes = {"NotAuthorized", "FailedAuthentication",
                                                                    "InvalidSecurity", "InvalidSecurityToken"};

bool IsAuthorizationSubcode(std::string_view value) {
  const auto colon = value.rfind(':');
  // "ter:NotAuthorized" is compared as "NotAuthorized", whatever prefix the camera bound; a value
  // without a colon is compared whole, and case matters.
  const std::string_view local = colon == std::string_view::npos ? value : value.substr(colon + 1);
  for (auto code : kAuthorizationSubcodes)
    if (local == code) return true;
  return false;
}

// Deepest Subcode value: cameras nest ter:NotAuthorized under ter:OperationProhibited and the like.
std::string DeepestSubcode(const pugi::xml_node& code, bool& authorization) {
  std::string value;
  for (auto sub = xml::Child(code, "Subcode"); sub; sub = xml::Child(sub, "Subcode")) {
    value = xml::ChildText(sub, "Value");
    // One match at any depth sets the flag and nothing here clears it, while the returned text is
    // that of the last level. OperationProhibited with NotAuthorized inside returns the
    // NotAuthorized value.
    if (IsAuthorizationSubcode(value)) authorization = true;
  }
  return value;
}
}  // namespace

SoapReply SoapReply::Parse(std::string_view body, long httpStatus) {
  SoapReply reply;
  const bool refusedByStatus = httpStatus == kHttpUnauthorized || httpStatus == kHttpForbidden;
  // Set before the early returns, so a 401 with an empty or HTML body still reports refused
  // credentials.
  reply.authorizationFault = refusedByStatus;
  if (body.size() > kMaxReplyBytes) {
    reply.error = kErrParse;
    return reply;
  }
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    // An empty body gives kErrNoBody with status 200 but kErrRefused with 500, because a failed
    // status says more than the missing text.
    reply.error = (httpStatus == kHttpOk || httpStatus == 0) ? kErrNoBody : kErrRefused;
    return reply;
  }
  reply.document_ = std::make_shared<pugi::xml_document>();
  // load_buffer parses its own copy, so the caller's body need not outlive this call; response
  // points into document_.
  const auto parsed = reply.document_->load_buffer(body.data(), body.size(), kParseOptions, pugi::encoding_auto);
  if (!parsed) {
    reply.error = (httpStatus == kHttpOk || httpStatus == 0) ? kErrParse : kErrRefused;
    return reply;
  }
  const auto envelope = reply.document_->document_element();
  const auto soapBody = xml::Child(envelope, "Body");
  // Only local names are compared, so SOAP 1.1 and 1.2 envelopes pass alike under any prefix.
  if (xml::LocalName(envelope.name()) != "Envelope" || !soapBody) {
    reply.error = (httpStatus == kHttpOk || httpStatus == 0) ? kErrNotSoap : kErrRefused;
    return reply;
  }
  // Examined before the HTTP status, since faults usually arrive with 400 or 500 and their codes
  // and texts would otherwise be lost.
  if (const auto fault = xml::Child(soapBody, "Fault")) {
    reply.fault = true;
    const auto code = xml::Child(fault, "Code");
    if (code) {
      // SOAP 1.2
      reply.faultCode = xml::ChildText(code, "Value");
      reply.faultSubcode = DeepestSubcode(code, reply.authorizationFault);
      reply.faultReason = xml::PathText(fault, {"Reason", "Text"});
    } else {
      // SOAP 1.1 as some cameras still answer
      reply.faultCode = xml::ChildText(fault, "faultcode");
      reply.faultReason = xml::ChildText(fault, "faultstring");
      // SOAP 1.1 has no Subcode, so a refusal can only show in the fault code itself.
      if (IsAuthorizationSubcode(reply.faultCode)) reply.authorizationFault = true;
    }
    reply.error = kErrRefused;
    return reply;
  }
  if (httpStatus != kHttpOk && httpStatus != 0) {
    reply.error = kErrRefused;
    return reply;
  }
  // Whitespace and comments may precede the response, so nodes that are not elements are skipped.
  for (auto child = soapBody.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) {
      reply.response = child;
      break;
    }
  // A well-formed envelope whose Body holds no element ends here.
  if (!reply.response) reply.error = kErrParse;
  return reply;
}

}  // namespace onvif
