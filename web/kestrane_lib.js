// The browser side of the web host (src/platform/host/web_host.cpp): the
// page's events queued for the host to take at its poll points, the one
// place where the program yields to the browser, the canvas, Web Audio and
// the storage's write-back. Nothing here calls into the program while it
// sleeps: events are queued, and a sleeping wait is woken.
mergeInto(LibraryManager.library, {
  $KW: {
    events: [],        // [kind, code, text] for the host's next turn
    gameKeys: null,    // KeyboardEvent.code names of the PC's keys
    wake: null,        // ends the wait in progress
    tick: null, onTick: null,  // a message to itself, and what it runs
    alarm: 0, alarmAt: 0, onAlarm: null,  // the alarm set, when, and what it runs
    alarmTimer: null, clock: null,        // its timer: the page's, or the worker's
    canvas: null, context: null, source: null, sourceContext: null, image: null,
    audio: null, audioEnd: 0,
    shots: 0,
    unsaved: false,    // a battle is under way: leaving the page loses it
    leaveBy: 0,        // the page is going: the program runs on, up to then
    leaving: function() { return KW.leaveBy !== 0 && performance.now() < KW.leaveBy; },
    field: null,       // the focused hidden text field the layout types into
    press: null,       // a key press waiting for its text: [code, text, timer]
    queue: function(kind, code, text) {
      KW.events.push([kind, code || '', text || '']);
      if (KW.wake) KW.wake(1);
    },
    // The player's character for a key press: one character, "" for none
    // (a dead key, a key that types no text, a character being composed).
    keyText: function(e) {
      var k = e.key || '';
      return k.length === 1 || (k.length === 2 && k.codePointAt(0) > 0xFFFF) ? k : '';
    },
    // A press that can type, or take part in composing a character: a
    // character's key, a dead key, a key an input method takes.
    mayType: function(e) {
      return KW.keyText(e) !== '' || e.isComposing || e.keyCode === 229 || e.key === 'Dead' ||
          e.key === 'Process' || e.key === 'Unidentified';
    },
    // Such a press waits for what the layout makes of it: the field's input
    // or an input method's commit, which follow the press. Any other key
    // event first, or a short wait, means it typed nothing (a dead key, a
    // key inside a composition). The first character goes with the press,
    // the rest, and text without a press, follow on their own.
    finishPress: function(text) {
      var press = KW.press, chars = Array.from(text);
      if (press) {
        KW.press = null;
        clearTimeout(press[2]);
        KW.events.push([1, press[0], chars.length ? chars.shift() : press[1]]);
      }
      chars.forEach(function(c) { KW.events.push([6, '', c]); });
      if (KW.wake && KW.events.length) KW.wake(1);
    },
    onKey: function(e) {
      var down = e.type === 'keydown';
      if (down) {
        KW.startAudio();
        if (document.activeElement !== KW.field) KW.field.focus();
      }
      if (e.code === 'F11' || e.code === 'F12') {
        e.preventDefault();
        if (down && !e.repeat) {
          if (e.code === 'F11') KW.toggleFullscreen(); else KW.queue(4);
        }
        return;
      }
      if (!KW.gameKeys.has(e.code)) return;
      if (e.repeat) return e.preventDefault();  // the PC's keyboard repeats by itself
      KW.finishPress('');
      if (!down) {
        e.preventDefault();
        return KW.queue(3, e.code);
      }
      // AltGr types the layout's characters: it is no Alt here.
      var altGr = e.getModifierState && e.getModifierState('AltGraph');
      var typing = altGr || !(e.ctrlKey || e.altKey);
      if (typing && KW.mayType(e)) {
        // Left to the browser, so that the field gets what the layout types
        // (with the key's own character should the field not have the focus).
        var own = document.activeElement === KW.field ? '' : KW.keyText(e);
        KW.press = [e.code, own, setTimeout(function() { KW.finishPress(''); }, 50)];
        return;
      }
      e.preventDefault();
      KW.queue(typing ? 1 : 2, e.code, '');
    },
    // What the layout or an input method typed into the field; a
    // composition's preview is not typed.
    onInput: function(e) {
      if (e.type === 'input' && (e.isComposing || e.inputType !== 'insertText')) return;
      KW.finishPress(e.data || '');
      KW.emptyField();
    },
    // The field holds one selected blank, which what is typed replaces: a
    // selection has no caret, and a caret's blinking would wake the page
    // twice a second.
    emptyField: function() {
      KW.field.value = ' ';
      KW.field.select();
    },
    // The page goes (its tab closed, another address) in a battle: as the
    // window's close, the program is asked to quit and runs on, without
    // giving the browser its turn, until the battle is booked (or for two
    // seconds at most).
    onLeave: function() {
      if (!KW.unsaved || !KW.wake) return;
      KW.leaveBy = performance.now() + 2000;
      KW.queue(7);
      KW.leaveBy = 0;
    },
    // What the program writes while the page goes cannot wait for IndexedDB:
    // the files are kept in localStorage, which the browser writes at once,
    // and the next start takes them back (kestrane_pre.js).
    keepAtClose: function() {
      var dir = Module['kestraneDir'], files = {};
      FS.readdir(dir).forEach(function(name) {
        var path = dir + '/' + name;
        // A recording is too big for localStorage; the storage has it.
        if (!FS.isFile(FS.stat(path).mode) || name === Module['kestraneRecording']) return;
        var bytes = FS.readFile(path), text = '';
        for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
        files[name] = btoa(text);
      });
      try {
        localStorage.setItem(Module['kestraneKeptKey'], JSON.stringify(files));
      } catch (e) {}
      FS.syncfs(false, function() {});
    },
    // Offers `bytes` as a download named as the last part of `name`.
    offer: function(bytes, name, type) {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], {type: type}));
      link.download = name.replace(/.*\//, '');
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function() { URL.revokeObjectURL(link.href); }, 10000);
    },
    toggleFullscreen: function() {
      var box = KW.canvas.parentElement;
      if (document.fullscreenElement) document.exitFullscreen();
      else if (box.requestFullscreen) box.requestFullscreen().catch(function() {});
    },
    startAudio: function() {
      if (KW.audio && KW.audio.state === 'suspended') KW.audio.resume().catch(function() {});
    },
    // The picture at 4:3, as large as fits, centred, and sharp: on the canvas
    // a whole-number multiple of 640x200 with nearest pixels, the least that
    // reaches the picture's size in device pixels, which the browser then
    // scales down smoothly to its place, so every edge blends over one pixel
    // at most.
    layout: function() {
      var box = KW.canvas.parentElement;
      var w = box.clientWidth, h = box.clientHeight;
      if (w * 3 > h * 4) w = Math.floor(h * 4 / 3); else h = Math.floor(w * 3 / 4);
      var ratio = window.devicePixelRatio || 1;
      var sx = Math.max(1, Math.ceil(w * ratio / 640)), sy = Math.max(1, Math.ceil(h * ratio / 200));
      KW.canvas.style.width = w + 'px';
      KW.canvas.style.height = h + 'px';
      if (KW.canvas.width !== 640 * sx || KW.canvas.height !== 200 * sy) {
        KW.canvas.width = 640 * sx;
        KW.canvas.height = 200 * sy;
        KW.context = KW.canvas.getContext('2d');
      }
      KW.draw();
    },
    // The test hook's counts: every picture shown, and the pictures in which
    // the region it watches (x, y, w, h) changed.
    count: function(hook, pixels) {
      hook['frames']++;
      var r = hook['region'];
      if (!r) return;
      var sum = 0;
      for (var y = r[1]; y < r[1] + r[3]; ++y) {
        var row = pixels + (y * 640 + r[0]) * 4;
        for (var i = 0; i < r[2] * 4; i += 4) sum = (Math.imul(sum, 31) + HEAPU8[row + i]) | 0;
      }
      if (sum !== hook['regionSum']) hook['changes']++;
      hook['regionSum'] = sum;
    },
    // Runs `fn` once `at` (milliseconds of performance.now()) has come, in
    // place of any earlier alarm; a null `fn` cancels. A shown page takes its
    // own timer, the cheapest; a hidden one, whose timers fire at most once a
    // second (and a duel's opponent would wait with it), a worker's.
    setAlarm: function(at, fn) {
      KW.alarmAt = at;
      KW.onAlarm = fn;
      KW.armAlarm();
    },
    armAlarm: function() {
      if (KW.alarmTimer !== null) clearTimeout(KW.alarmTimer);
      KW.alarmTimer = null;
      var id = ++KW.alarm;
      if (!KW.onAlarm) return;
      var left = Math.max(0, KW.alarmAt - performance.now());
      if (!document.hidden) {
        KW.alarmTimer = setTimeout(function() { KW.ring(id); }, left);
        return;
      }
      if (!KW.clock) {
        var code = 'onmessage = function(e) {' +
                   ' setTimeout(function() { postMessage(e.data[0]); }, e.data[1]); };';
        KW.clock = new Worker(URL.createObjectURL(new Blob([code], {type: 'text/javascript'})));
        KW.clock.onmessage = function(e) { KW.ring(e.data); };
      }
      KW.clock.postMessage([id, left]);
    },
    ring: function(id) {
      if (id !== KW.alarm || !KW.onAlarm) return;
      var run = KW.onAlarm;
      KW.onAlarm = null;
      KW.alarmTimer = null;
      run();
    },
    draw: function() {
      KW.context.imageSmoothingEnabled = false;
      KW.context.drawImage(KW.source, 0, 0, KW.canvas.width, KW.canvas.height);
    },
  },

  kestrane_web_start__deps: ['$KW'],
  kestrane_web_start: function(keyNames) {
    KW.gameKeys = new Set(UTF8ToString(keyNames).split(' '));
    KW.canvas = document.getElementById('screen');
    KW.source = document.createElement('canvas');
    KW.source.width = 640;
    KW.source.height = 200;
    KW.sourceContext = KW.source.getContext('2d');
    KW.image = KW.sourceContext.createImageData(640, 200);
    Module['kestraneSource'] = KW.source;
    Module['kestraneOffer'] = KW.offer;
    // Every key goes through the focused field, so that dead keys, compose
    // and input methods make their characters; it takes no room on the page.
    KW.field = document.createElement('textarea');
    KW.field.setAttribute('aria-hidden', 'true');
    KW.field.setAttribute('autocomplete', 'off');
    KW.field.setAttribute('autocapitalize', 'off');
    KW.field.spellcheck = false;
    KW.field.style.cssText = 'position: fixed; left: 0; top: 0; width: 1px; height: 1px; ' +
        'opacity: 0; border: 0; padding: 0; resize: none; pointer-events: none';
    document.body.appendChild(KW.field);
    KW.field.addEventListener('input', KW.onInput);
    KW.field.addEventListener('compositionend', KW.onInput);
    KW.field.focus();
    KW.emptyField();
    window.addEventListener('keydown', KW.onKey, true);
    window.addEventListener('keyup', KW.onKey, true);
    window.addEventListener('blur', function() { KW.queue(5); });
    document.addEventListener('visibilitychange', function() { if (KW.onAlarm) KW.armAlarm(); });
    ['mousedown', 'touchstart'].forEach(function(type) {
      window.addEventListener(type, KW.startAudio, true);
    });
    window.addEventListener('resize', KW.layout);
    // In full screen the keys the browser keeps for itself (ESC, Ctrl+W,
    // Ctrl+Tab, ...) go to the game; holding ESC leaves full screen.
    document.addEventListener('fullscreenchange', function() {
      if (document.fullscreenElement && navigator.keyboard && navigator.keyboard.lock) {
        navigator.keyboard.lock().catch(function() {});
      }
      KW.layout();
    });
    window.addEventListener('beforeunload', function(e) {
      if (!KW.unsaved) return;
      e.preventDefault();
      e.returnValue = '';
    });
    window.addEventListener('pagehide', KW.onLeave);
    var button = document.getElementById('fullscreen');
    if (button) button.addEventListener('click', KW.toggleFullscreen);
    try {
      KW.audio = new AudioContext();
    } catch (e) {
      KW.audio = null;
    }
    KW.layout();
    Module['kestraneStarted'] && Module['kestraneStarted']();
  },

  // The next queued event: 0 none, 1 a key press that types (its text in
  // `text`), 2 a key press with Ctrl or Alt, 3 a key release, 4 F12, 5 the
  // page lost the focus, 6 a character typed with no key press of its own
  // (in `text`), 7 the page is going.
  kestrane_web_event__deps: ['$KW'],
  kestrane_web_event: function(code, codeSize, text, textSize) {
    var e = KW.events.shift();
    if (!e) return 0;
    stringToUTF8(e[1], code, codeSize);
    stringToUTF8(e[2], text, textSize);
    return e[0];
  },

  // The only place the program gives the browser its turn: until `deadline`
  // (milliseconds of performance.now()), less when an event or a socket's
  // news arrives. True when something woke it. A timer alone lands late
  // (browsers hold back timers set from timers to 4 ms), and a program
  // polling for the 1.25 ms of a vertical retrace would miss it: for a short
  // wait the timer ends a millisecond early and messages to itself take the
  // rest. A long wait (an idle screen's next timer tick) takes the timer
  // alone, as a tick delivered a little late keeps its own time.
  kestrane_web_wait__deps: ['$KW'],
  kestrane_web_wait: function(deadline) {
    return Asyncify.handleSleep(function(wakeUp) {
      if (KW.events.length) return wakeUp(1);
      if (KW.leaving()) return wakeUp(0);
      var precise = deadline - performance.now() < 20;
      var step = function() {
        if (!KW.wake) return;
        var left = deadline - performance.now();
        if (left <= 0) return KW.wake(0);
        // A timer may fire a little early: the rest is waited out precisely,
        // so that only input ends a wait before it is due.
        if (!precise) KW.setAlarm(deadline, function() { precise = true; step(); });
        else if (left > 1.5) KW.setAlarm(deadline - 1, step);
        else KW.tick.postMessage(0);
      };
      if (!KW.tick) {
        var channel = new MessageChannel();
        channel.port1.onmessage = function() { if (KW.onTick) KW.onTick(); };
        KW.tick = channel.port2;
      }
      KW.onTick = step;
      KW.wake = function(woken) {
        KW.setAlarm(0, null);
        KW.wake = null;
        KW.onTick = null;
        wakeUp(woken);
      };
      step();
    });
  },

  // A socket's news wakes a waiting program at once: the duel's lock-step
  // waits on every byte.
  kestrane_web_watch_sockets__deps: ['$KW'],
  kestrane_web_watch_sockets: function() {
    if (!Module['websocket'] || !Module['websocket']['on']) return;
    ['open', 'message', 'close', 'error'].forEach(function(event) {
      Module['websocket']['on'](event, function() { if (KW.wake) KW.wake(1); });
    });
  },

  // 640x200 pixels of RGBA at `pixels`.
  kestrane_web_present__deps: ['$KW'],
  kestrane_web_present: function(pixels) {
    KW.image.data.set(HEAPU8.subarray(pixels, pixels + 640 * 200 * 4));
    KW.sourceContext.putImageData(KW.image, 0, 0);
    KW.draw();
    var hook = window['kestrane'];
    if (hook) KW.count(hook, pixels);
  },

  kestrane_web_audio_rate__deps: ['$KW'],
  kestrane_web_audio_rate: function() { return KW.audio ? KW.audio.sampleRate : 0; },

  // Samples queued and not yet played; -1 while the browser holds the sound
  // back (before the player's first key or click).
  kestrane_web_audio_queued__deps: ['$KW'],
  kestrane_web_audio_queued: function() {
    if (!KW.audio || KW.audio.state !== 'running') return -1;
    return Math.max(0, Math.round((KW.audioEnd - KW.audio.currentTime) * KW.audio.sampleRate));
  },

  kestrane_web_play__deps: ['$KW'],
  kestrane_web_play: function(samples, count) {
    var rate = KW.audio.sampleRate;
    var buffer = KW.audio.createBuffer(1, count, rate);
    var data = buffer.getChannelData(0);
    var loud = 0;
    for (var i = 0; i < count; ++i) {
      var v = HEAP16[(samples >> 1) + i];
      data[i] = v / 32768;
      if (v > 1000 || v < -1000) ++loud;
    }
    var node = KW.audio.createBufferSource();
    node.buffer = buffer;
    node.connect(KW.audio.destination);
    var at = Math.max(KW.audio.currentTime, KW.audioEnd);
    node.start(at);
    KW.audioEnd = at + count / rate;
    // The test hook counts the samples that are not near silence.
    var hook = window['kestrane'];
    if (hook) hook['sound'] += loud;
  },

  // Offers the file at `path` as a download under its own name, and removes it.
  kestrane_web_download: function(path) {
    var name = UTF8ToString(path);
    var bytes = FS.readFile(name);
    FS.unlink(name);
    KW.offer(bytes, name, 'image/png');
  },
  kestrane_web_download__deps: ['$KW'],

  // Writes the files back to the browser's storage and waits for it: true
  // when the storage took them. IDBFS reports a failed write as an aborted
  // transaction only (and sometimes not at all), so an abort of its database,
  // or no answer at all within the time-out, is a failure too.
  kestrane_web_keep_files: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      var done = false;
      var db = IDBFS.dbs[Module['kestraneDir']];
      var finish = function(ok) {
        if (done) return;
        done = true;
        clearTimeout(timer);
        if (db) db.removeEventListener('abort', onAbort);
        wakeUp(ok ? 1 : 0);
      };
      var onAbort = function() { finish(false); };
      if (!Module['kestraneStorage']) return wakeUp(0);
      if (KW.leaving()) {
        KW.keepAtClose();
        return wakeUp(1);
      }
      var timer = setTimeout(onAbort, 10000);
      if (db) db.addEventListener('abort', onAbort);
      FS.syncfs(false, function(err) { finish(!err); });
    });
  },
  kestrane_web_keep_files__deps: ['$IDBFS', '$KW'],

  kestrane_web_unsaved__deps: ['$KW'],
  kestrane_web_unsaved: function(unsaved) {
    KW.unsaved = unsaved !== 0;
    if (!KW.unsaved) KW.leaveBy = 0;
  },

  // fsync: with ASYNCIFY, Emscripten's own writes the whole storage back at
  // each call, before the new file is in place, and waits for ever when the
  // browser aborts the write. The files are written back once, when the new
  // file has its name (kestrane_web_keep_files).
  fd_sync__sig: 'ii',
  fd_sync: function(fd) { return 0; },
});
