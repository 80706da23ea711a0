// An Ability camera's CGI programs: "pwdgrp.cgi" logs in (the password AES-256-CBC encrypted with
// the shared login key and IV, Base64 in the query) and answers "SessionID=<id>"; every other request
// must carry that id in a "Sessionid" header. "param.cgi" lists the asked groups of its parameters
// ("root.<group>.<name>=<value>" lines) and updates them from the query, "date.cgi" sets the clock.
// Replies are plain text; an update is confirmed with "OK". Every parameter it keeps changes with
// an update, so a later list shows it.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "tools/camera-sim/fakecam/MakerWebInterface.h"

namespace fakecam {

class AbilityWebInterface : public MakerWebInterface {
 public:
  // The login key and IV the camera shares with its clients (64 and 32 hexadecimal digits).
  static constexpr const char* kLoginKey = "5e0a7d2c9b14f63e8a0d5c7b2e91f4a6d38c0b5e7a12f9d46c8e0b3a5f72d19c";
  static constexpr const char* kLoginIv = "b7e4c19a2f5d830e6a1c4b97d2f08e53";

  // The parameters of a camera with two enabled streams, as names with "root." in front.
  static std::map<std::string, std::string> DefaultParameters();

  explicit AbilityWebInterface(std::map<std::string, std::string> parameters = DefaultParameters(),
                               std::string session = "");
  const char* Name() const override { return "ability"; }
  bool Serves(const std::string& path) const override;
  WebReply Handle(const WebRequest& request, const WebAccount& account) override;

  std::map<std::string, std::string> Parameters() const;
  // The login's text after "SessionID=" as the camera writes it (the id and a line end by default).
  void SetSessionText(const std::string& text);
  std::string Session() const { return session_; }

 private:
  std::string Answer(const WebRequest& request, const WebAccount& account);
  std::string List(const std::string& groups) const;
  std::string Update(const std::map<std::string, std::string>& query);

  mutable std::mutex mutex_;
  std::map<std::string, std::string> parameters_;
  const std::string session_;
  std::string sessionText_;
};

}  // namespace fakecam
