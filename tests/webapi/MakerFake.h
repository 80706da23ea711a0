#pragma once
// A camera maker's web interface for the adapter tests: a recording server that answers each
// request by its verb and path (query included) with a recorded-shape reply; a request without one
// goes to the maker's simulated interface when one is given (the one camera-sim serves), else 404.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/host/VideoRecords.h"

#include "tests/webapi/RecordingHttpServer.h"
#include "tools/camera-sim/fakecam/MakerWebInterface.h"

namespace webapi_test {

class MakerFake {
 public:
  // camera: the maker's simulated interface behind the scripted answers (none: 404), logged in with
  // the test account.
  explicit MakerFake(std::unique_ptr<fakecam::MakerWebInterface> camera = nullptr);

  // Answers "VERB /path?query" with status 200 and the body (replacing an earlier answer).
  void Answer(const std::string& verbAndPath, const std::string& body, std::vector<std::string> headers = {});
  // Answers with a scripted reply of any status.
  void AnswerWith(const std::string& verbAndPath, ScriptedReply reply);

  // Requests to this path must answer a Digest challenge (realm, nonce) with the password; a request
  // without a valid answer gets 401 with the challenge.
  void RequireDigest(const std::string& verbAndPath, const std::string& password);

  int Port() const { return server_.Port(); }
  // The requests received so far, in order.
  std::vector<RecordedRequest> Requests() const { return server_.Requests(); }
  // The requests whose request line names this verb and path.
  std::vector<RecordedRequest> RequestsTo(const std::string& verbAndPath) const;
  // "VERB /path" of every request, in order.
  std::vector<std::string> Lines() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ScriptedReply> replies_;
  std::map<std::string, std::string> digestPasswords_;
  std::unique_ptr<fakecam::MakerWebInterface> camera_;
  RecordingHttpServer server_;
};

// The challenge a Digest-protected path of the fake issues.
inline constexpr const char* kFakeRealm = "IPC Realm";
inline constexpr const char* kFakeNonce = "a1b2c3d4e5f60718";

// A host's text buffer for the capability text, filled with 'x' so that an untouched buffer shows.
struct HostTextBuffer {
  explicit HostTextBuffer(std::size_t size) : bytes(size, 'x') {
    info.buffer = bytes.data();
    info.bufferSize = static_cast<std::uint32_t>(size);
  }
  bool Untouched() const { return bytes.front() == 'x'; }
  // The text up to its zero (the whole buffer when it holds none).
  std::string Text() const { return std::string(bytes.data(), strnlen(bytes.data(), bytes.size())); }

  std::vector<char> bytes;
  ProfileInfoBuffer info{};
};

// The text of a checked-in golden file of the adapter tests.
std::string GoldenText(const std::string& name);

// Asks the adapter for its capability text and compares it with the golden file.
template <typename Adapter>
void ExpectGoldenCapabilityText(Adapter& adapter, const std::string& goldenName) {
  // Room for every golden text.
  constexpr std::size_t kTextBytes = 16384;
  HostTextBuffer host(kTextBytes);
  ASSERT_TRUE(adapter.GetProfileInfo(&host.info));
  const std::string golden = GoldenText(goldenName);
  EXPECT_EQ(golden, host.Text());
  EXPECT_EQ(golden.size() + 1, host.info.neededSize);
}

// "VERB /path?query" of a request line.
std::string VerbAndPath(const RecordedRequest& request);

// The account every maker adapter test logs in with.
inline constexpr const char* kMakerUser = "admin";
inline constexpr const char* kMakerPassword = "secret";

// A maker's adapter pointed at a maker fake and logged in with the test account. Base is
// ::testing::Test, or ::testing::TestWithParam for a table of cases.
template <typename Adapter, typename Base = ::testing::Test>
struct MakerAdapterTest : Base {
  MakerFake fake;
  Adapter adapter;
  void SetUp() override { adapter.SetConnection("127.0.0.1", fake.Port(), kMakerUser, kMakerPassword); }
};

// One reply of the wrong shape in a maker's table of bad replies.
struct BadReplyCase {
  const char* name;
  const char* body;
};

// The fake took exactly one request to verbAndPath, and it carried the account (the test account
// unless named) by Basic.
inline void ExpectOneBasicRequest(const MakerFake& fake, const std::string& verbAndPath,
                                  const std::string& user = kMakerUser, const std::string& password = kMakerPassword) {
  const auto requests = fake.RequestsTo(verbAndPath);
  ASSERT_EQ(1u, requests.size()) << verbAndPath;
  EXPECT_TRUE(CheckBasic(requests[0], user, password));
}

}  // namespace webapi_test
