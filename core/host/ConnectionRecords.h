// Host records of the connection interface's commands (network, accounts, users, presets,
// recorder channel information, event pull switch). Binary layouts, 64-bit little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

// Pairs numeric command codes with the fixed memory layouts their records use, so both sides of
// the binary interface read the same bytes. A code selects the record type; some records then
// carry an operation field that narrows the request further. Lists come in two shapes:
// UserListInfo holds its entries inline after the header, while the preset and PLXR records point
// to an array elsewhere. The reserved fields hold the gaps between known offsets, and the
// static_asserts stop the build when a checked offset or size moves.
constexpr int32_t CMD_VS_FIRMWARE_UPDATE_STRAT = 15;
constexpr int32_t CMD_VS_REBOOT = 64;
constexpr int32_t CMD_VS_REBOOT2 = 109;
constexpr int32_t CMD_VS_SET_TIME_SYNC = 115;
constexpr int32_t CMD_VS_GET_TIME_SYNC = 116;
constexpr int32_t CMD_VS_LOAD_DEFAULT = 166;
// One code serves modify, create and delete; AccountUpdateInfo::operation tells them apart. The
// ONVIF user commands 360 to 362 use a separate code per action instead.
constexpr int32_t IPCAM_CMD_UPDATE_USERNAME_PWD = 246;
constexpr int32_t CMD_VS_GET_ONVIF_IP_ADDRESS = 321;
constexpr int32_t CMD_VS_SET_ONVIF_IP_ADDRESS = 322;
constexpr int32_t CMD_VS_SET_ONVIF_DEVICE_NAME = 323;
constexpr int32_t CMD_VS_SET_ONVIF_FIRMWARE = 324;
constexpr int32_t CMD_VS_ENABLE_ONVIF_EVENT = 326;
// Uses UserListInfo, whose entries have a 256-byte name and no password, unlike the OnvifUserInfo
// of the next three codes. The two layouts are not interchangeable.
constexpr int32_t IPCAM_ONVIF_GET_USER_LIST = 359;
constexpr int32_t IPCAM_ONVIF_CREATE_USER = 360;
constexpr int32_t IPCAM_ONVIF_DELETE_USER = 361;
constexpr int32_t IPCAM_ONVIF_SET_USER = 362;
constexpr int32_t IPCAM_ONVIF_ONLY_METASTREAM = 368;
constexpr int32_t IPCAM_EXPORT_SETTINGS = 369;
constexpr int32_t IPCAM_IMPORT_SETTINGS = 370;
constexpr int32_t IPCAM_GET_LOG_FILES = 371;
constexpr int32_t IPCAM_RTSP_STRICT_MODE = 379;
constexpr int32_t IPCAM_GET_PLXR_CAM_INFO = 384;
constexpr int32_t IPCAM_RELEASE_PLXR_CAM_INFO = 385;
constexpr int32_t IPCAM_SET_RTSP_BUFFER_TIME = 387;
// A single code for four operations: PresetCommandInfo::operation selects list, goto, set or
// remove.
constexpr int32_t IPCAM_ONVIF_PRESET = 390;

// 321 fills it; 322 and 323 read it.
struct OnvifNetworkInfo {
  uint8_t hardwareAddress[6];  // 0
  // Starts at 6, right after the hardware address. Character arrays need no alignment, so the
  // compiler inserts no padding here.
  char address[64];            // 6
  char netmask[64];            // 70
  char gateway[64];            // 134
  char dns[32];                // 198
  // Fills 230 to 263 so that httpPort lands on 264. If dns grew to 48 bytes, this would have to
  // shrink to 18, as 198 + 48 + 18 = 264.
  uint8_t reserved230[34];     // 230
  int32_t httpPort;            // 264
  int32_t onvifPort;           // 268
  // Keeps hostName at 424: 272 + 152.
  uint8_t reserved272[152];    // 272
  char hostName[64];           // 424
  uint8_t reserved488[8];      // 488
  int32_t netmaskWritten;      // 496: 1 once the netmask is written
  int32_t word500;             // 500: 0
};
// The widest member is a 4-byte integer and 504 is a multiple of 4, so there is no tail padding.
static_assert(sizeof(OnvifNetworkInfo) == 504);
static_assert(offsetof(OnvifNetworkInfo, address) == 6);
static_assert(offsetof(OnvifNetworkInfo, netmask) == 70);
static_assert(offsetof(OnvifNetworkInfo, gateway) == 134);
static_assert(offsetof(OnvifNetworkInfo, dns) == 198);
static_assert(offsetof(OnvifNetworkInfo, httpPort) == 264);
static_assert(offsetof(OnvifNetworkInfo, onvifPort) == 268);
static_assert(offsetof(OnvifNetworkInfo, hostName) == 424);
static_assert(offsetof(OnvifNetworkInfo, netmaskWritten) == 496);
static_assert(offsetof(OnvifNetworkInfo, word500) == 500);

// Smaller than the 128-byte password field of AccountUpdateInfo: 100 single-byte characters and a
// NUL take 101 bytes and leave 27.
constexpr size_t kAccountPasswordChars = 100;  // password characters the account commands use
// 246: account change (1 modify, 2 create, 3 delete).
struct AccountUpdateInfo {
  uint8_t reserved0[20];  // 0
  int32_t operation;      // 20
  int32_t level;          // 24
  uint8_t reserved28[4];  // 28
  // The two names differ in size, 256 bytes here and 128 in secondName, so a copy from this field
  // to the other must be bounded by the smaller one.
  char firstName[256];    // 32: the account as it is
  char secondName[128];   // 288: the account as it shall be
  // Ends the record at 544 bytes (416 + 128). The checks below cover offsets but not this total.
  char password[128];     // 416
};
static_assert(offsetof(AccountUpdateInfo, operation) == 20);
static_assert(offsetof(AccountUpdateInfo, level) == 24);
static_assert(offsetof(AccountUpdateInfo, firstName) == 32);
static_assert(offsetof(AccountUpdateInfo, secondName) == 288);
static_assert(offsetof(AccountUpdateInfo, password) == 416);

// 360 to 362: one ONVIF user; level 0..4 in the standard's UserLevel order.
struct OnvifUserInfo {
  uint8_t reserved0[12];  // 0
  // Both text fields are 128 bytes, which puts level at 12 + 128 + 128 = 268, already aligned for
  // a 32-bit integer.
  char name[128];         // 12
  char password[128];     // 140
  int32_t level;          // 268
};
static_assert(sizeof(OnvifUserInfo) == 272);
static_assert(offsetof(OnvifUserInfo, name) == 12);
static_assert(offsetof(OnvifUserInfo, password) == 140);
static_assert(offsetof(OnvifUserInfo, level) == 268);

// 359: user list; entries of 288 bytes from offset 16.
struct UserListEntry {
  char name[256];           // 0: at most 100 characters
  int32_t level;            // 256
  // Pads the entry to 288 bytes, the step from one user to the next. A change here shifts every
  // entry after the first.
  uint8_t reserved260[28];  // 260
};
static_assert(sizeof(UserListEntry) == 288);
struct UserListInfo {
  int32_t count;             // 0
  uint8_t reserved4[12];     // 4
  // Declared with one element but used as a variable-length tail, so sizeof(UserListInfo) covers a
  // single entry. A list of n users needs 16 + 288 * n bytes: 880 for three, with the third entry
  // at 16 + 2 * 288 = 592.
  UserListEntry entries[1];  // 16
};
static_assert(offsetof(UserListInfo, entries) == 16);

// 390: one preset.
struct PresetEntry {
  int32_t filled;            // 0
  uint8_t reserved4[4];      // 4
  char token[128];           // 8
  char name[128];            // 136
  // Brings the entry to 408 bytes (264 + 144), the array step behind PresetCommandInfo::entries;
  // the second preset starts at byte 408.
  uint8_t reserved264[144];  // 264
};
static_assert(sizeof(PresetEntry) == 408);
static_assert(offsetof(PresetEntry, token) == 8);
static_assert(offsetof(PresetEntry, name) == 136);

// 390: preset operation (0 list, 1 goto, 2 set, 3 remove).
struct PresetCommandInfo {
  int32_t reserved0;       // 0
  int32_t operation;       // 4
  int32_t capacity;        // 8
  int32_t result;          // 12
  int32_t count;           // 16
  int32_t reserved20;      // 20
  int32_t listed24;        // 24
  int32_t listed28;        // 28
  int32_t listed32;        // 32
  uint8_t reserved36[20];  // 36
  // The array lies outside the record, so the record stays at 64 bytes however many presets there
  // are. The pointer needs an 8-byte boundary, which 36 + 20 = 56 gives; a 32-bit build would fail
  // the size check.
  PresetEntry* entries;    // 56
};
static_assert(sizeof(PresetCommandInfo) == 64);
static_assert(offsetof(PresetCommandInfo, capacity) == 8);
static_assert(offsetof(PresetCommandInfo, result) == 12);
static_assert(offsetof(PresetCommandInfo, count) == 16);
static_assert(offsetof(PresetCommandInfo, listed24) == 24);
static_assert(offsetof(PresetCommandInfo, listed32) == 32);
static_assert(offsetof(PresetCommandInfo, entries) == 56);

// 384: one entry per media2 profile.
struct PLXRChannelInfo {
  int32_t one;           // 0: 1
  int32_t ptz;           // 4
  int32_t audioOutputs;  // 8
  int32_t audioDecoder;  // 12
  int32_t zero;          // 16
  // Five integers take 20 bytes and the two texts 64, giving an 84-byte step between array entries
  // without padding.
  char text20[32];       // 20
  char text52[32];       // 52
};
static_assert(sizeof(PLXRChannelInfo) == 84);
static_assert(offsetof(PLXRChannelInfo, text52) == 52);
struct PLXRCamInfoList {
  uint8_t reserved0[64];     // 0
  int32_t count;             // 64
  // Makes the 4-byte gap before the pointer explicit; the compiler would otherwise insert the same
  // padding to reach offset 72.
  uint8_t reserved68[4];     // 68
  PLXRChannelInfo* entries;  // 72
};
static_assert(sizeof(PLXRCamInfoList) == 80);
static_assert(offsetof(PLXRCamInfoList, count) == 64);
static_assert(offsetof(PLXRCamInfoList, entries) == 72);

// 376: event pull on or off.
struct EventEnableInfo {
  uint32_t reserved0;      // 0
  uint32_t enable;         // 4: 0 stop, other start
  // Part of the agreed size: 8 + 128 = 136 bytes, although the switch itself is a single word.
  uint8_t reserved8[128];  // 8
};
static_assert(sizeof(EventEnableInfo) == 136);
static_assert(offsetof(EventEnableInfo, enable) == 4);
