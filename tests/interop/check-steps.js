// What every independent-client check shares: a failure ends the run with the check's label, each
// step that passes prints one line, and one bound covers the whole check.
// Usage: const { fail, expect, step, passed } = require('./check-steps')(label, overallBoundMs);
'use strict';

module.exports = function checkSteps(label, overallBoundMs) {
  function fail(message) {
    console.error(label + ': FAIL: ' + message);
    process.exit(1);
  }

  const failAfter = setTimeout(() => fail('no result within ' + overallBoundMs + ' ms'), overallBoundMs);

  function expect(condition, message) {
    if (!condition) fail(message);
  }

  // Runs one client call given as run(callback) and resolves with its result; an error fails the check.
  function step(name, run) {
    return new Promise((resolve) => {
      run((err, result) => {
        if (err) fail(name + ': ' + (err.message || err));
        console.log(label + ': ' + name + ' ok');
        resolve(result);
      });
    });
  }

  // Ends the check as passed: the overall bound no longer applies.
  function passed() {
    clearTimeout(failAfter);
    console.log(label + ': all steps passed');
  }

  return { fail, expect, step, passed };
};
