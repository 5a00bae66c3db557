// Before the program starts: its options from the page's address, its files
// from the browser's storage, and the script it was asked to run.
//
// "?com1=tcp:example.org:5001&script=demo.txt&settings=MY.SET" runs it as
// "kestrane --com1=tcp:example.org:5001 --script=demo.txt MY.SET"; an option
// without a value ("?help") is "--help".
Module['kestraneDir'] = '/kestrane';
// The files written while the page went (kestrane_lib.js, keepAtClose).
Module['kestraneKeptKey'] = 'kestrane-files-at-close';
Module['arguments'] = [];
(function() {
  var settings = [];
  new URLSearchParams(window.location.search).forEach(function(value, name) {
    if (name === 'settings') settings.push(value);
    else Module['arguments'].push('--' + name + (value === '' ? '' : '=' + value));
    if (name === 'script' && value !== '') Module['kestraneScript'] = value;
    if (name === 'record' && value !== '') Module['kestraneRecording'] = value;
  });
  Module['arguments'] = Module['arguments'].concat(settings);
})();

Module['preRun'] = [function() {
  var dir = Module['kestraneDir'];
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  FS.chdir(dir);
  addRunDependency('kestrane-storage');
  // Storage the browser refuses (private mode, no IndexedDB): the game runs,
  // and every save reports its failure.
  FS.syncfs(true, function(err) {
    Module['kestraneStorage'] = !err;
    // A recording grows without a save to write it back: it goes to the
    // storage every few seconds, so a tab closed keeps nearly all of it.
    if (!err && Module['kestraneRecording'])
      setInterval(function() { FS.syncfs(false, function() {}); }, 5000);
    if (err) Module['printErr']('kestrane: the browser keeps no files here: saves will fail');
    if (err || !takeBackKeptFiles(fetchScript)) fetchScript();
  });
  // The files kept when the page last went in a battle replace those of the
  // storage, which are written back before the program starts; false when
  // there are none.
  function takeBackKeptFiles(then) {
    var key = Module['kestraneKeptKey'], kept = null;
    try {
      kept = JSON.parse(localStorage.getItem(key));
    } catch (e) {}
    if (!kept) return false;
    Object.keys(kept).forEach(function(name) {
      var text = atob(kept[name]), bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      FS.writeFile(name, bytes);
    });
    FS.syncfs(false, function(err) {
      if (!err) localStorage.removeItem(key);
      then();
    });
    return true;
  }
  function fetchScript() {
    var script = Module['kestraneScript'];
    if (!script) return removeRunDependency('kestrane-storage');
    // The script is served beside the page; one that cannot be fetched is
    // missing, as the native program finds it.
    // Only a path beside the page is fetched: nothing from elsewhere.
    var beside = /^[\w.-]+(\/[\w.-]+)*$/.test(script) && script.split('/').indexOf('..') < 0;
    if (!beside) return removeRunDependency('kestrane-storage');
    try { FS.unlink(script); } catch (e) {}
    fetch(script, {cache: 'no-store'}).then(function(response) {
      if (!response.ok) throw new Error(response.status);
      return response.arrayBuffer();
    }).then(function(bytes) {
      var parts = script.split('/');
      for (var i = 1; i < parts.length; ++i) {
        try { FS.mkdir(parts.slice(0, i).join('/')); } catch (e) {}
      }
      FS.writeFile(script, new Uint8Array(bytes));
    }).catch(function() {}).then(function() { removeRunDependency('kestrane-storage'); });
  }
}];
