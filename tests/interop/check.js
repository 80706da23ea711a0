// Drives camera-sim with the independent "onvif" client: connect (system time, services,
// profiles), device information, a stream URI, a pull-point subscription and one PullMessages.
// Usage: node check.js <port> <user> <password> <label>; a label beginning "wsse" logs in by
// WS-Security, any other by HTTP Digest.
'use strict';

const { Cam } = require('onvif');

const [port, username, password, mode] = process.argv.slice(2);
const kOverallBoundMs = 30000;  // the whole check; a held PullMessages ends at the scripted notification
const { fail, expect, step, passed } = require('./check-steps')('interop [' + mode + ']', kOverallBoundMs);

const cam = new Cam({
  hostname: '127.0.0.1',
  port: Number(port),
  username,
  password,
  // digest: no UsernameToken, so the camera's HTTP Digest challenge must carry the login.
  useWSSecurity: mode.startsWith('wsse'),
  timeout: 10000,
  autoconnect: false,
});

(async () => {
  await step('connect', (done) => cam.connect((err) => done(err)));
  const info = await step('GetDeviceInformation', (done) => cam.getDeviceInformation(done));
  expect(info.manufacturer === 'FakeCam', 'manufacturer ' + info.manufacturer);
  expect(info.firmwareVersion === 'V5.2.1.3', 'firmware ' + info.firmwareVersion);
  expect(Array.isArray(cam.profiles) && cam.profiles.length === 2, 'two profiles expected');
  const token = cam.profiles[0].$.token;
  expect(token === 'Profile_1', 'first profile token ' + token);
  const stream = await step('GetStreamUri', (done) => cam.getStreamUri({ protocol: 'RTSP', profileToken: token }, done));
  expect(typeof stream.uri === 'string' && stream.uri.startsWith('rtsp://127.0.0.1:'), 'stream uri ' + stream.uri);
  const subscription = await step('CreatePullPointSubscription', (done) => cam.createPullPointSubscription(done));
  expect(String(subscription.subscriptionReference.address.href).includes('/onvif/events_service/sub/'),
         'subscription address');
  const pulled = await step('PullMessages', (done) => cam.pullMessages({ messageLimit: 10 }, done));
  const message = pulled.notificationMessage;
  expect(message !== undefined, 'a notification was expected');
  const first = Array.isArray(message) ? message[0] : message;
  expect(String(first.topic._).includes('CellMotionDetector/Motion'), 'topic ' + JSON.stringify(first.topic));
  // The input notification of the same moment: Source and Data SimpleItems as cameras send them.
  const input = Array.isArray(message) ? message.find((m) => String(m.topic._).includes('DigitalInput')) : undefined;
  expect(input !== undefined, 'the digital input notification was expected');
  const data = input.message.message.data.simpleItem;
  const item = Array.isArray(data) ? data[0] : data;
  expect(item.$.Name === 'LogicalState' && String(item.$.Value) === 'true', 'input data ' + JSON.stringify(item));
  await step('Unsubscribe', (done) => cam.unsubscribe(done));
  passed();
})().catch((err) => fail(err.stack || String(err)));
