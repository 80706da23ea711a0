#pragma once
// A camera maker's web interface for the adapter tests: a recording server that answers each
// request by its verb and path (query included) with a recorded-shape reply, and 404 elsewhere.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/webapi/RecordingHttpServer.h"

namespace webapi_test {

class MakerFake {
public:
    MakerFake();

    // Answers "VERB /path?query" with status 200 and the body (replacing an earlier answer).
    void Answer(const std::string& verbAndPath, const std::string& body, std::vector<std::string> headers = {});
    // Answers with a scripted reply of any status.
    void AnswerWith(const std::string& verbAndPath, ScriptedReply reply);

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
    RecordingHttpServer server_;
};

// "VERB /path?query" of a request line.
std::string VerbAndPath(const RecordedRequest& request);
// The text of a checked-in golden file of the adapter tests.
std::string GoldenText(const std::string& name);

}  // namespace webapi_test
