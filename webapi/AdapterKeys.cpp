/*
 * Keeps one process-wide set of keys behind a mutex and hands out copies.
 */
#include "webapi/AdapterKeys.h"

#include <mutex>

namespace webapi {
namespace {

std::mutex& KeysMutex() {
  static std::mutex mutex;
  return mutex;
}

// The caller must hold KeysMutex while using the reference.
AdapterKeys& KeysInForce() {
  static AdapterKeys keys;
  return keys;
}

}  // namespace

AdapterKeys Keys() {
  std::lock_guard lock(KeysMutex());
  return KeysInForce();
}

void OverrideKeys(AdapterKeys keys) {
  std::lock_guard lock(KeysMutex());
  KeysInForce() = std::move(keys);
}

}  // namespace webapi
