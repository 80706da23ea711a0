// Drives camera-sim's PTZ service with the independent "onvif" client: a continuous move that
// changes the position until Stop, presets it keeps (set, list, go, remove) and the home position.
// Usage: node check-ptz.js <port> <user> <password>
'use strict';

const { Cam } = require('onvif');

const [port, username, password] = process.argv.slice(2);
const kOverallBoundMs = 30000;  // the whole check
const kMoveMs = 300;            // how long the head moves before Stop
const { fail, expect, step, passed } = require('./check-steps')('ptz interop', kOverallBoundMs);

const cam = new Cam({ hostname: '127.0.0.1', port: Number(port), username, password, timeout: 10000, autoconnect: false });

(async () => {
  await step('connect', (done) => cam.connect((err) => done(err)));
  const before = await step('GetStatus', (done) => cam.getStatus({}, done));
  await step('ContinuousMove', (done) => cam.continuousMove({ x: 0.5, y: -0.5, onlySendPanTilt: true }, done));
  await new Promise((resolve) => setTimeout(resolve, kMoveMs));
  await step('Stop', (done) => cam.stop({ panTilt: true, zoom: true }, done));
  const stopped = await step('GetStatus', (done) => cam.getStatus({}, done));
  expect(Number(stopped.position.x) > Number(before.position.x), 'pan did not grow: ' + JSON.stringify(stopped));
  expect(Number(stopped.position.y) < Number(before.position.y), 'tilt did not fall: ' + JSON.stringify(stopped));
  await new Promise((resolve) => setTimeout(resolve, kMoveMs));
  const later = await step('GetStatus', (done) => cam.getStatus({}, done));
  expect(later.position.x === stopped.position.x, 'the head kept moving after Stop');

  await step('SetPreset', (done) => cam.setPreset({ presetName: 'door' }, done));
  const presets = await step('GetPresets', (done) => cam.getPresets({}, done));
  const token = presets.door;
  expect(token !== undefined, 'preset "door" not listed: ' + JSON.stringify(presets));
  await step('GotoHomePosition', (done) => cam.gotoHomePosition({}, done));
  const home = await step('GetStatus', (done) => cam.getStatus({}, done));
  expect(Number(home.position.x) === 0 && Number(home.position.y) === 0, 'not at home: ' + JSON.stringify(home));
  await step('GotoPreset', (done) => cam.gotoPreset({ preset: token }, done));
  const atPreset = await step('GetStatus', (done) => cam.getStatus({}, done));
  expect(atPreset.position.x === stopped.position.x, 'not at the preset: ' + JSON.stringify(atPreset));
  await step('RemovePreset', (done) => cam.removePreset({ presetToken: token }, done));
  const after = await step('GetPresets', (done) => cam.getPresets({}, done));
  expect(after.door === undefined, 'preset "door" still listed');
  passed();
})().catch((err) => fail(err.stack || String(err)));
