// Receiver for event notifications that cameras push to TCP port 30100: it accepts each connection,
// reads and discards the request and answers "HTTP/1.1 200 OK". Nothing is delivered further.
#pragma once

#include <thread>

namespace onvif {

class NotificationListener {
 public:
  NotificationListener() = default;
  ~NotificationListener();
  NotificationListener(const NotificationListener&) = delete;
  NotificationListener& operator=(const NotificationListener&) = delete;

  bool Start(int port);  // binds all interfaces (SO_REUSEADDR) and starts the receive thread; false when bind fails
  void Stop();           // wakes the thread at once, joins it and closes the sockets
  int Port() const;      // the bound port (0 when not listening)

 private:
  void Run();
  void Serve(int client);

  int listenFd_ = -1;
  int wakeFd_ = -1;  // eventfd: written by Stop
  int port_ = 0;
  std::thread thread_;
};

}  // namespace onvif
