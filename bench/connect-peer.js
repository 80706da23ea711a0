// The peer side of bench/connect: the npm "onvif" client against camera-sim.
//   node connect-peer.js one <port> <user> <password>
//     new Cam (its connect: system time, capabilities/services, profiles, video sources), then
//     device information and a stream URI; prints {"ms": <wall time from new Cam to the URI>}.
//   node connect-peer.js many <count> <port> <user> <password>
//     <count> Cams opened at once; prints {"ms", "connected", "rss_before", "rss_after"} (bytes).
// The Cam's default login (WS-Security, falling back to what the camera asks) is kept.
'use strict';

const { Cam } = require('onvif');
const { performance } = require('perf_hooks');

const kBoundMs = 60000;     // the whole run
const kRequestTimeoutMs = 10000;  // per request, as the plug-in's own bound
const bound = setTimeout(() => {
  console.error('connect-peer: no result within ' + kBoundMs + ' ms');
  process.exit(1);
}, kBoundMs);

function open(port, username, password, done) {
  return new Cam({ hostname: '127.0.0.1', port: Number(port), username, password, timeout: kRequestTimeoutMs }, done);
}

function finish(result) {
  clearTimeout(bound);
  console.log(JSON.stringify(result));
}

const [mode, ...rest] = process.argv.slice(2);
if (mode === 'one') {
  const [port, username, password] = rest;
  const start = performance.now();
  const cam = open(port, username, password, (err) => {
    if (err) throw err;
    cam.getDeviceInformation((infoErr) => {
      if (infoErr) throw infoErr;
      cam.getStreamUri({ protocol: 'RTSP' }, (uriErr, stream) => {
        if (uriErr || !stream || !stream.uri) throw uriErr || new Error('no stream uri');
        finish({ ms: performance.now() - start });
      });
    });
  });
} else if (mode === 'many') {
  const [count, port, username, password] = rest;
  const wanted = Number(count);
  const rssBefore = process.memoryUsage().rss;
  const start = performance.now();
  const cams = [];
  let answered = 0;
  let connected = 0;
  for (let i = 0; i < wanted; ++i) {
    cams.push(open(port, username, password, (err) => {
      if (!err) ++connected;
      if (++answered === wanted) {
        const ms = performance.now() - start;
        finish({ ms, connected, rss_before: rssBefore, rss_after: process.memoryUsage().rss });
      }
    }));
  }
} else {
  console.error('usage: connect-peer.js one|many ...');
  process.exit(2);
}
