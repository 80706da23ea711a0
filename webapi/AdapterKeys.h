#pragma once
// Keys and texts that the camera makers' activation requests share with their cameras. They are
// settings rather than constants in the code, so an installation whose cameras expect other values
// can change them; the defaults are what the supported cameras expect. None of them is ever logged.

#include <string>

namespace webapi {

struct AdapterKeys {
  // TVT activation: the 5-character text that is formatted into tvtActivationKeyPattern at run
  // time, before each activation; the result is the 16-byte AES-128 key of the new password.
  std::string tvtActivationKeyText = "Vst8K";
  // TVT activation: the pattern of 13 characters ("%s" and 11 fixed characters) the text goes into.
  std::string tvtActivationKeyPattern = "%sq3Zw7Rp0xLm";
  // TVT activation document: namespace of the configuration element (an http URI whose path is /ver10).
  std::string tvtNamespace = "http://www.tvt-camera.com/ver10";
  // Milesight activation: the three letters in front of the tick count that form the AES-256 key.
  std::string milesightKeyPrefix = "msk";
  // Milesight activation: the 16-character initialisation vector of the AES-256 CBC encryption.
  std::string milesightIv = "9F4C2E7A1D5B8036";
};

// A copy of the keys in force (the defaults unless a test or an installation set others).
AdapterKeys Keys();
// Replaces the keys in force (tests; an installation with cameras that expect other values).
void OverrideKeys(AdapterKeys keys);

}  // namespace webapi
