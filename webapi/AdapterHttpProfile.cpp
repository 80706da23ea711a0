#include "webapi/AdapterHttpProfile.h"

namespace webapi {
namespace {

using enum HeaderStep;

// The fixed lines shared by most adapters; the field name "Accpet-Encoding" is what the cameras get.
constexpr std::string_view kConnection = "Connection:keep-alive";
constexpr std::string_view kNoCache = "Cache-Control: no-cache";
constexpr std::string_view kAcceptHtml = "Accept: text/html, application/xhtml+xml";
constexpr std::string_view kEncoding = "Accpet-Encoding: gzip, deflate";
constexpr std::string_view kEncodingBr = "Accpet-Encoding: gzip, deflate, br";
constexpr std::string_view kFormContent = "Content-Type: application/x-www-form-urlencoded";

// Indexed by AdapterKind.
constexpr AdapterHttpProfile kProfiles[] = {
    {AdapterKind::TVT,
     "TVTCGI",
     {kConnection, kNoCache, kAcceptHtml, kEncoding},
     {Fixed, Basic, Extra, ContentLength},
     4,
     DigestPolicy::None,
     false},
    {AdapterKind::Lilin,
     "LilinCGI",
     {kConnection, kNoCache, kAcceptHtml, kEncoding},
     {Fixed, Basic, Extra, ContentLength},
     4,
     DigestPolicy::None,
     false},
    {AdapterKind::Milesight,
     "MilesightCGI",
     {kConnection, kNoCache, kAcceptHtml, kEncoding, kFormContent},
     {Extra, Fixed, Basic, ContentLength},
     4,
     DigestPolicy::None,
     false},
    // The RaySharp request once carried a bare "application/json" line in the Accept line's place; a
    // line without a field name is no header, so it is not sent. The JSON content type travels in the
    // caller's session headers.
    {AdapterKind::RaySharp,
     "RaySharpCGI",
     {kConnection, kNoCache, kEncoding},
     {Fixed, Extra, ContentLength},
     3,
     DigestPolicy::BodyOnlyOn200,
     true},
    {AdapterKind::Uniview,
     "UniviewCGI",
     {kConnection, kNoCache, kAcceptHtml, kEncoding},
     {Fixed, Extra, Extra2, ContentLength},
     4,
     DigestPolicy::BodyWhatever,
     true},
    {AdapterKind::Ability,
     "ABILITY",
     {kConnection, kNoCache, kAcceptHtml, kEncodingBr},
     {Extra, Fixed, ContentLength},
     3,
     DigestPolicy::None,
     false},
};

static_assert(std::size(kProfiles) == static_cast<std::size_t>(AdapterKind::Ability) + 1);

}  // namespace

const AdapterHttpProfile& ProfileOf(AdapterKind kind) { return kProfiles[static_cast<std::size_t>(kind)]; }

}  // namespace webapi
