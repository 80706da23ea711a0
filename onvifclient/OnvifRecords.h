// Value records that the ONVIF client library fills from camera replies and takes as requests.
// Every list is a std::vector of these values; emptying a list is clearing the vector.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace onvif {

// ---- Result codes stored in OnvifDeviceContext::lastError after every request ----
inline constexpr int kErrNone = 0;            // the request succeeded
inline constexpr int kErrNoConnection = -1;   // no TCP (or TLS) connection to the camera
inline constexpr int kErrSendFailed = -2;     // out of memory or the request could not be sent
inline constexpr int kErrHttpsRequired = -3;  // the camera redirects plain HTTP to HTTPS
inline constexpr int kErrNoReply = -4;        // connected, but no reply within the time limit
inline constexpr int kErrNoBody = -6;         // a reply without a body
inline constexpr int kErrNotSoap = -7;        // the body is XML but no SOAP envelope
inline constexpr int kErrParse = -8;          // malformed XML, oversized reply or a reply missing what it must hold
inline constexpr int kErrRefused = -9;        // HTTP error status, SOAP fault or refused authorization
inline constexpr int kErrCancelled = -10;     // ended by CancelPendingRequests while in flight

// ---- Text limits the camera records are cut to (the host record's fixed fields) ----
inline constexpr std::size_t kMaxHostChars = 127;              // device service host
inline constexpr std::size_t kMaxCredentialChars = 63;         // user name and password (64-byte host fields)
inline constexpr std::size_t kMaxDeviceInfoChars = 63;         // each DeviceInformation text (64-byte fields)
inline constexpr std::size_t kMaxPullPointAddressChars = 255;  // subscription reference address
inline constexpr std::size_t kMaxReferenceParamsChars = 511;   // reference parameters XML

// One service endpoint, split the way the plug-in writes the device service address.
struct ServiceAddress {
  bool present = false;                                   // the camera announced this service
  bool secure = false;                                    // https
  int port = 0;                                           // 0 means the scheme's default port
  std::string host;                                       // name or address (IPv6 without brackets)
  std::string path;                                       // "/onvif/device_service"
  std::string Url() const;                                // "http[s]://host[:port]/path"
  static ServiceAddress FromUrl(const std::string& url);  // split an XAddr; present=false when it does not parse
};

enum class VideoEncoding { Jpeg = 0, Mpeg4 = 1, H264 = 2, H265 = 3, Unknown = 4 };
VideoEncoding VideoEncodingFromText(const std::string& text);  // "JPEG", "MPEG4"/"MPV4-ES", "H264", "H265"
const char* VideoEncodingText(VideoEncoding encoding);         // media1 spelling of the encoding

struct IntRange {
  int min = 0;
  int max = 0;
};
struct FloatRange {
  float min = 0;
  float max = 0;
};
struct Resolution {
  int width = 0;
  int height = 0;
};
struct Bounds {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Capabilities {
  ServiceAddress device, media, media2, events, ptz, imaging, deviceIO, analytics, recording, replay;
  bool hasMedia2 = false;           // media2 service announced (GetServices)
  bool hasPtz = false;              // PTZ service announced
  bool wsPullPointSupport = false;  // events: WSPullPointSupport
  int relayOutputCount = 0;         // device I/O capabilities: RelayOutputs
  int videoSourceCount = 0;         // device I/O capabilities: VideoSources
  int inputConnectorCount = 0;      // device capabilities: IO InputConnectors
};

struct DeviceInformation {
  std::string manufacturer, model, firmwareVersion, serialNumber, hardwareId;  // each at most 63 characters
};

// A calendar time in UTC as the camera reports or is given it.
struct DateTimeUtc {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct SystemDateAndTime {
  bool manual = true;  // DateTimeType Manual (else NTP)
  bool daylightSavings = false;
  std::string timeZone;  // POSIX TZ text
  DateTimeUtc utc;       // the camera's UTC clock
  DateTimeUtc local;     // the camera's local clock (zero when not reported)
};

// Rotation of a video source configuration (tt:Rotate under its Extension).
struct VideoSourceRotation {
  std::string mode = "OFF";   // "OFF", "ON" or "AUTO"
  std::optional<int> degree;  // sent only when present
};

struct VideoSourceConfig {
  std::string token, name, sourceToken;
  int useCount = 0;
  Bounds bounds;
  std::optional<VideoSourceRotation> rotate;  // present when the camera reported a Rotate element
};

struct Multicast {
  std::string addressType = "IPv4";
  std::string address = "0.0.0.0";
  int port = 0;
  int ttl = 0;
  bool autoStart = false;
};

// Media1 VideoEncoderConfiguration and media2 VideoEncoder2Configuration in one record.
struct VideoEncoderConfig {
  std::string token, name;
  int useCount = 0;
  std::string encodingText;  // as the camera spelt it ("H264", "MPV4-ES" ...)
  VideoEncoding encoding = VideoEncoding::Unknown;
  int width = 0, height = 0;
  float quality = 0;
  int frameRateLimit = 0;        // frames per second (media2 may give a fraction: rounded)
  int encodingInterval = 0;      // media1 only
  int bitrateLimit = 0;          // kbit/s
  bool constantBitRate = false;  // media2 RateControl ConstantBitRate (present and true)
  bool hasRateControl = false;   // the configuration carried a RateControl element
  bool hasH264 = false;          // media1: an H264 block (GovLength, profile) was carried
  bool hasMpeg4 = false;         // media1: an MPEG4 block was carried
  int govLength = 0;
  std::string profile;  // H.264/H.265/MPEG4 profile text ("Main", "High" ...)
  bool guaranteedFrameRate = false;
  std::string sessionTimeout = "PT60S";  // media1 SessionTimeout duration text
  Multicast multicast;
};

struct AudioSourceConfig {
  std::string token, name, sourceToken;
  int useCount = 0;
};
struct AudioEncoderConfig {
  std::string token, name, encoding;  // "G711", "G726", "AAC"
  int useCount = 0, bitrate = 0, sampleRate = 0;
};
struct PtzConfig {
  std::string token, name, nodeToken;
  int useCount = 0;
};
struct SimpleItem {
  std::string name, value;
};
struct ElementItem {
  std::string name, xml;
};  // xml: the element's inner XML
struct ItemList {
  std::vector<SimpleItem> simple;
  std::vector<ElementItem> elements;
};
// An analytics module or rule of a video analytics configuration: name, type and parameters.
struct AnalyticsEntry {
  std::string name, type;
  ItemList parameters;
};
struct AnalyticsConfig {
  std::string token, name;
  int useCount = 0;
  std::vector<AnalyticsEntry> modules;  // AnalyticsEngineConfiguration/AnalyticsModule
  std::vector<AnalyticsEntry> rules;    // RuleEngineConfiguration/Rule
};
struct MetadataConfig {
  std::string token, name;
  int useCount = 0;
};

// Media1 profile with the configurations GetProfiles returns.
struct MediaProfile {
  std::string token, name;
  bool fixed = false;
  std::optional<VideoSourceConfig> videoSource;
  std::optional<VideoEncoderConfig> videoEncoder;
  std::optional<AudioSourceConfig> audioSource;
  std::optional<AudioEncoderConfig> audioEncoder;
  std::optional<PtzConfig> ptz;
  std::optional<AnalyticsConfig> analytics;
  std::optional<MetadataConfig> metadata;
  std::string streamUri;  // filled by GetStreamUris (tr2_GetStreamUris for a media2 profile)
};

// Media2 profile (tr2:Profiles): the configurations of a media1 profile, and whether the profile
// holds the audio output and decoder of a back channel, which only media2 lists.
struct Media2Profile : MediaProfile {
  bool hasAudioOutput = false;
  bool hasAudioDecoder = false;
};

// Encoder options of one encoding (media1 JPEG/MPEG4/H264 blocks, or one media2 Options entry).
struct VideoEncoderOptions {
  std::string encodingText;
  VideoEncoding encoding = VideoEncoding::Unknown;
  IntRange quality;
  std::vector<Resolution> resolutions;
  IntRange frameRate;                      // media1 FrameRateRange
  std::vector<float> frameRatesSupported;  // media2 FrameRatesSupported
  IntRange encodingInterval;
  IntRange govLength;
  IntRange bitrate;  // kbit/s
  std::vector<std::string> profiles;
  bool constantBitRateSupported = false;
};

struct NetworkInterface {
  std::string token, name, hwAddress;
  bool enabled = false;
  int mtu = 0;
  bool ipv4Enabled = false, ipv4Dhcp = false;
  std::string ipv4Address;
  int ipv4PrefixLength = 0;
};

struct NetworkProtocol {
  std::string name;
  bool enabled = false;
  std::vector<int> ports;
};
struct DnsInformation {
  bool fromDhcp = false;
  std::vector<std::string> searchDomains;
  std::vector<std::string> servers;  // manual and DHCP addresses, in reply order
};
struct HostnameInformation {
  bool fromDhcp = false;
  std::string name;
};
struct NetworkGateway {
  std::vector<std::string> ipv4, ipv6;
};

struct RelayOutput {
  std::string token;
  bool bistable = false;  // Mode Bistable (else Monostable)
  std::string delayTime;  // duration text
  bool idleOpen = false;  // IdleState open (else closed)
};
struct DigitalInput {
  std::string token;
  bool idleOpen = false;
};
struct AudioOutput {
  std::string token;
};

struct PtzNode {
  std::string token, name;
  bool fixedHomePosition = false, homeSupported = false;
  int maximumNumberOfPresets = 0;
  bool absolutePanTilt = false, continuousPanTilt = false, relativePanTilt = false;
  bool absoluteZoom = false, continuousZoom = false, relativeZoom = false;
  FloatRange continuousPanX, continuousTiltY, continuousZoomX;  // velocity spaces' ranges (0 when absent)
};
struct PtzConfigurationOptions {
  FloatRange continuousPanX, continuousTiltY, continuousZoomX;
  FloatRange absolutePanX, absoluteTiltY, absoluteZoomX;
  std::string timeoutMin, timeoutMax;  // duration texts
};

struct ImagingOptions {
  std::vector<std::string> backlightModes;
  FloatRange backlightLevel;
  FloatRange brightness, colorSaturation, contrast, sharpness;
  std::vector<std::string> exposureModes, exposurePriorities;
  FloatRange exposureTime, gain, iris;  // bounds of the exposure min/max values
  std::vector<std::string> irCutModes;
  std::vector<std::string> wdrModes;
  FloatRange wdrLevel;
  std::vector<std::string> whiteBalanceModes;
  FloatRange yrGain, ybGain;
};

struct ImagingSettings {
  std::optional<std::string> backlightMode;
  std::optional<float> backlightLevel;
  std::optional<float> brightness, colorSaturation, contrast, sharpness;
  std::optional<std::string> exposureMode, exposurePriority;
  std::optional<float> exposureTime, minExposureTime, maxExposureTime;
  std::optional<float> gain, minGain, maxGain, iris, minIris, maxIris;
  std::optional<Bounds> exposureWindow;
  std::optional<std::string> focusAutoFocusMode;  // "AUTO", "MANUAL"
  std::optional<std::string> irCutFilter;         // "ON", "OFF", "AUTO"
  std::optional<std::string> wdrMode;
  std::optional<float> wdrLevel;
  std::optional<std::string> whiteBalanceMode;
  std::optional<float> crGain, cbGain;
};

// ---- Per-request records ----
struct SetSystemDateAndTimeRequest {
  bool manual = true;
  bool daylightSavings = false;
  std::string timeZone;  // at most 127 characters
  DateTimeUtc utc;
};
struct SetRelayOutputStateRequest {
  std::string token;
  bool active = false;
};
struct StreamUriResult {
  std::string profileToken, uri;
};
struct SetImagingSettingsRequest {
  std::string videoSourceToken;
  ImagingSettings settings;  // only the fields present are sent (basic fields)
  bool forcePersistence = true;
};
struct SetVideoEncoderConfigurationRequest {
  VideoEncoderConfig config;
  bool forcePersistence = true;
};

struct VideoSource {
  std::string token;
  float framerate = 0;
  int width = 0, height = 0;
};

// Pan/tilt and zoom values of a PTZ request (velocities, positions or speeds); absent parts are not sent.
struct PtzVector {
  bool hasPanTilt = false;
  float pan = 0, tilt = 0;
  bool hasZoom = false;
  float zoom = 0;
};
struct ContinuousMoveRequest {
  std::string profileToken;
  PtzVector velocity;
  int timeoutSeconds = 0;
};  // 0: none
struct PtzStopRequest {
  std::string profileToken;
  bool panTilt = true;
  bool zoom = true;
};
struct PtzPreset {
  std::string token, name;
};
struct SetPresetRequest {
  std::string profileToken, presetName, presetToken;
};  // empty texts are not sent
struct GotoPresetRequest {
  std::string profileToken, presetToken;
  std::optional<PtzVector> speed;
};
struct AbsoluteMoveRequest {
  std::string profileToken;
  PtzVector position;
  std::optional<PtzVector> speed;
};
struct FocusMoveRequest {
  std::string videoSourceToken;
  float continuousSpeed = 0;
};

// A device account; level indexes kUserLevels (0 Administrator ... 4 Extended). An empty password is not sent.
struct OnvifUser {
  std::string name, password;
  int level = 2;
};
inline constexpr const char* kUserLevels[] = {"Administrator", "Operator", "User", "Anonymous", "Extended"};
struct SetNetworkInterfaceRequest {
  std::string token;  // the interface to change
  bool dhcp = false;
  std::string ipv4Address;  // manual address (sent when not empty)
  int prefixLength = 0;
};
struct SetRelayOutputSettingsRequest {
  std::string token;
  bool bistable = false;  // Mode Bistable (else Monostable)
  int delaySeconds = 0;   // DelayTime, sent as PT<n>S
  bool idleOpen = false;  // IdleState open (else closed)
};

struct FirmwareUpgradeInfo {
  std::string uploadUri, uploadDelay, expectedDownTime;
};

inline constexpr std::uint32_t kMsgHasPropertyOperation = 1u << 0;  // PropertyOperation attribute present
inline constexpr std::uint32_t kMsgHasSource = 1u << 1;             // Source present
inline constexpr std::uint32_t kMsgHasKey = 1u << 2;                // Key present
inline constexpr std::uint32_t kMsgHasData = 1u << 3;               // Data present

struct NotificationMessage {
  std::string subscriptionReference, producerReference, topicDialect, topic;  // 255 characters each at most
  std::uint32_t flags = 0;                                                    // kMsg* bits
  std::time_t utcTime = 0;                                                    // seconds since 1970, UTC
  std::string propertyOperation;  // "Initialized", "Changed", "Deleted" or empty
  ItemList source, key, data;
};
// Property operation as a number: 0 none, 1 Initialized, 2 Deleted, 3 Changed.
int PropertyOperationNumber(const std::string& text);

struct PullMessagesResponse {
  std::time_t currentTime = 0;
  std::time_t terminationTime = 0;
  std::vector<NotificationMessage> messages;
};

struct SubscriptionState {
  bool subscribed = false;          // Unsubscribe is sent on release while this is set
  bool pullPoint = false;           // a pull-point subscription is held
  std::string address;              // subscription reference address (255 characters at most)
  std::string referenceParameters;  // wsa:ReferenceParameters inner XML (511 characters at most)
  std::time_t currentTime = 0;      // from CreatePullPointSubscription
  std::time_t terminationTime = 0;
};

}  // namespace onvif
