// The page side of the web build, run before main (linked with --pre-js). It mounts the data folder
// on IndexedDB and reads it while the code and assets download (main waits for it), gives the trace a device whose lines the page keeps,
// and holds the JavaScript that web_page.cpp calls. What tests and benchmarks read lives in
// window.tarrowby:
//   trace         array of trace lines (JSON text), in order; the oldest go past 20000 lines
//   firstFrameMs  performance.now() when the first frame with something drawn was presented
//   marks         performance.now() at start-up steps: script (this file runs), preInit (reading
//                 IndexedDB starts), data (it is read), preRun (the code is in), boot (the boot
//                 package is unpacked), main
//   stats         frames, workMs (game frame time: sum, max) and intervals between frames
//   loopIdle, idleSpells  whether the frame loop idles now (a still picture: a few frames a second),
//                 and how often it has gone idle
//   persisted     completed IndexedDB syncs; persistPending is true while one is due or running
//   whenSaved()   a promise resolved once every write so far is in IndexedDB
//   restart()     loads the page again (the game starts from the logo) once the save is in
//   ended         the game has quit (the page shows its goodbye); saved once that is in IndexedDB
//   focus(), online(), audioState()   what the game currently sees
//   screenSize()  the size in pixels the game lays out for: {w, h}
//   graphicsLosses, graphicsRestores  how often the WebGL context was lost and came back
//   presentedFrames()  frames the game has presented (one whose picture did not change is not)
//   heapBytes()   the size of the wasm memory now (it only grows)
//   locate(name, index)  where an object is on the page, in CSS pixels from the top left (or null)
//   textOf(name, index)  the text an object shows (or null)
//   dataFiles()   the data folder's files: name -> {size, sum}
//   packageLog    content packages as they arrived: {name, bytes, start, end}
//   packagesAtFirstFrame  names of the packages that were in when the first frame was drawn
//   packageStates()  package name -> 'waiting', 'fetching' or 'in'
//   downloadFailures, connectionTrouble  failed package downloads so far; whether they now wait
//                 for the connection (the page says so)
//   storageKept   after the first won level: {asked, granted} (asked is false when the browser
//                 kept the storage already or has no such API); null before
//   filesOffered  progress files handed out as downloads; filePicks  file pickers opened
var tarrowbyWeb = (function () {
  var page = (globalThis.tarrowby = globalThis.tarrowby || {});
  page.trace = page.trace || [];
  page.firstFrameMs = null;
  page.marks = { script: performance.now() };
  page.persisted = 0;
  page.persistPending = false;
  page.ended = false;
  page.stats = {
    frames: 0, workMsSum: 0, workMsMax: 0, intervalMsSum: 0, intervals: 0, last: 0,
    reset: function () {
      this.frames = 0; this.workMsSum = 0; this.workMsMax = 0; this.intervalMsSum = 0; this.intervals = 0;
    },
  };
  page.focus = function () { return !!_tb_web_has_focus(); };
  page.online = function () { return !!_tb_web_network_reachable(); };
  page.audioState = function () {
    var ctx = Module['SDL2'] && Module['SDL2'].audioContext;
    return ctx ? ctx.state : 'none';
  };

  page.presentedFrames = function () { return _tb_web_presented_frames(); };
  page.heapBytes = function () { return HEAP8.length; };

  function putName(name) {
    var bytes = new TextEncoder().encode(String(name));
    if (bytes.length > 255) return false;
    var buf = _tb_web_name_buffer();
    HEAPU8.set(bytes, buf);
    HEAPU8[buf + bytes.length] = 0;
    return true;
  }
  page.textOf = function (name, index) {
    if (!putName(name)) return null;
    var p = _tb_web_text(index | 0);
    return p ? UTF8ToString(p) : null;
  };
  page.locate = function (name, index) {
    if (!putName(name)) return null;
    var p = _tb_web_locate(index | 0);
    if (!p) return null;
    var canvas = Module['canvas'], rect = canvas.getBoundingClientRect();
    var x = HEAPF32[p >> 2], y = HEAPF32[(p >> 2) + 1];  // canvas pixels, origin bottom left
    return { x: rect.left + (x * rect.width) / canvas.width, y: rect.top + ((canvas.height - y) * rect.height) / canvas.height };
  };
  page.screenSize = function () { return { w: _tb_web_screen_width(), h: _tb_web_screen_height() }; };
  page.graphicsLosses = 0;
  page.graphicsRestores = 0;
  page.dataFiles = function () {
    var out = {};
    FS.readdir(dataFolder).forEach(function (name) {
      var path = dataFolder + '/' + name;
      if (!FS.isFile(FS.stat(path).mode)) return;
      var bytes = FS.readFile(path), sum = 0;
      for (var i = 0; i < bytes.length; i++) sum = (sum * 31 + bytes[i]) >>> 0;
      out[name] = { size: bytes.length, sum: sum };
    });
    return out;
  };

  // --- Content packages ---------------------------------------------------------------------------
  // index.html lists the packages (window.tarrowbyBuild.packages: name, file, bytes) and has begun
  // fetching the boot package (window.tarrowbyBoot); main waits for that one only. The others
  // follow one at a time once the game draws, in the listed order; a package the game waits for
  // moves to the front. A package file is "TBPK", a u32 header length, a JSON header
  // {"files": [[path, offset, length], ...]} and the bytes, unpacked into the file system.
  var build = globalThis.tarrowbyBuild || { packages: [] };
  var packages = {};
  var queue = [];
  var fetching = null;
  var waitingFor = null;
  page.packageLog = [];  // {name, bytes, start, end} in arrival order (ms after navigation)
  var arriving = {};  // resource path -> package, for the packages no screen waits for
  build.packages.forEach(function (p) {
    packages[p.name] = { name: p.name, file: p.file, bytes: p.bytes, state: 'waiting' };
    if (p.name !== 'boot') queue.push(p.name);
    (p.resources || []).forEach(function (r) { arriving[r] = p.name; });
  });
  function fetchSoon(name) {
    if (packages[name].state !== 'waiting') return;
    queue = [name].concat(queue.filter(function (n) { return n !== name; }));
    fetchNext();
  }
  page.packageStates = function () {
    var out = {};
    Object.keys(packages).forEach(function (n) { out[n] = packages[n].state; });
    return out;
  };

  function unpack(buffer) {
    var view = new DataView(buffer);
    if (buffer.byteLength < 8 || view.getUint32(0, false) !== 0x5442504b) throw new Error('not a content package');
    var length = view.getUint32(4, true);
    var header = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 8, length)));
    var base = 8 + length;
    header.files.forEach(function (f) {
      var path = '/' + f[0], slash = path.lastIndexOf('/');
      if (slash > 0) FS.mkdirTree(path.slice(0, slash));
      FS.writeFile(path, new Uint8Array(buffer, base + f[1], f[2]), { canOwn: true });
    });
  }

  function arrived(p, start, buffer) {
    unpack(buffer);
    p.state = 'in';
    wake();  // a screen may be waiting for it
    page.packageLog.push({ name: p.name, bytes: buffer.byteLength, start: start, end: performance.now() });
    if (waitingFor === p.name) {
      waitingFor = null;
      dispatchEvent(new CustomEvent('tarrowby-waiting', { detail: null }));
    }
  }

  // A failed download (offline, a dropped link) is tried again after a pause that doubles each
  // time, up to half a minute, also while a screen waits for the package; the browser coming back
  // online tries at once. The page tells the player while downloads wait for the connection.
  var failures = 0, retryTimer = 0;
  page.downloadFailures = 0;  // failed package downloads over the visit
  function setConnectionTrouble(trouble) {
    if (page.connectionTrouble === trouble) return;
    page.connectionTrouble = trouble;
    dispatchEvent(new CustomEvent('tarrowby-connection', { detail: trouble ? 'waiting' : 'ok' }));
  }
  function retryNow() {
    if (!retryTimer) return;
    clearTimeout(retryTimer);
    retryTimer = 0;
    fetchNext();
  }
  addEventListener('online', retryNow);

  function fetchNext() {
    if (fetching || retryTimer || !queue.length) {
      if (!fetching && Object.keys(packages).every(function (n) { return packages[n].state === 'in'; }))
        dispatchEvent(new Event('tarrowby-all-content'));
      return;
    }
    var p = packages[queue.shift()];
    fetching = p;
    p.state = 'fetching';
    var start = performance.now();
    fetch(p.file).then(function (r) {
      if (!r.ok) throw new Error(p.file + ': HTTP ' + r.status);
      return r.arrayBuffer();
    }).then(function (buffer) {
      fetching = null;
      failures = 0;
      setConnectionTrouble(false);
      arrived(p, start, buffer);
      fetchNext();
    }, function (err) {
      // The package goes back to the front of the queue and waits out the pause.
      if (!failures) console.warn('tarrowby: ' + p.name + ' could not be downloaded; trying again', err);
      failures++;
      page.downloadFailures++;
      fetching = null;
      p.state = 'waiting';
      queue.unshift(p.name);
      setConnectionTrouble(true);
      retryTimer = setTimeout(function () {
        retryTimer = 0;
        fetchNext();
      }, Math.min(30000, 1000 * Math.pow(2, failures - 1)));
    });
  }

  function loadBootPackage() {
    var boot = packages['boot'];
    if (!boot || !globalThis.tarrowbyBoot) return;
    addRunDependency('tarrowby-boot');
    var start = performance.now();
    globalThis.tarrowbyBoot.then(function (buffer) {
      arrived(boot, start, buffer);
      page.marks.boot = performance.now();
      removeRunDependency('tarrowby-boot');
    }, function (err) {
      tarrowbyWeb.startFailed('The game could not be downloaded. Check the connection and reload the page.');
      console.warn('tarrowby: the boot package could not be downloaded', err);
    });
  }

  var dataFolder = '/data';
  var syncing = false, syncAgain = false;
  var savedWaiters = [];  // called once no sync is running or due

  var syncSoon = 0;
  // Started in a task of its own while the page shows, so the game's frame that wrote a file does
  // not also walk the folder for IndexedDB (and a frame's writes are saved together); at once when
  // the page is hidden, which may be the last moment it runs.
  function persistDataFolder() {
    page.persistPending = true;
    if (document.hidden) { startSync(); return; }
    if (!syncSoon) syncSoon = setTimeout(function () { syncSoon = 0; startSync(); }, 0);
  }
  function startSync() {
    if (syncSoon) { clearTimeout(syncSoon); syncSoon = 0; }
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    page.persistPending = true;
    FS.syncfs(false, function done(err) {
      if (err) console.warn('tarrowby: the data folder could not be saved to IndexedDB', err);
      if (syncAgain) { syncAgain = false; FS.syncfs(false, done); return; }
      syncing = false;
      page.persistPending = false;
      page.persisted++;
      var waiters = savedWaiters;
      savedWaiters = [];
      waiters.forEach(function (w) { w(); });
    });
  }
  // Resolves once every write so far is in IndexedDB.
  page.whenSaved = function () {
    return new Promise(function (ok) {
      if (!FS.syncfs || !runtimeInitialized) { ok(); return; }
      savedWaiters.push(ok);
      persistDataFolder();
    });
  };
  // Starts the game again from the logo: the page is loaded anew (from the service worker's cache
  // once it has one) after the save is in IndexedDB.
  // Offline before the service worker keeps a copy (early in a first visit), loading the page
  // again would show the browser's error page instead: the page says so and loads once online.
  page.restart = function () {
    if (page.restarting) return;
    if (!navigator.onLine && !(navigator.serviceWorker && navigator.serviceWorker.controller)) {
      dispatchEvent(new CustomEvent('tarrowby-restart', { detail: 'offline' }));
      addEventListener('online', function back() {
        removeEventListener('online', back);
        page.restart();
      });
      return;
    }
    page.restarting = true;
    dispatchEvent(new CustomEvent('tarrowby-restart', { detail: 'now' }));
    page.whenSaved().then(function () { location.reload(); });
  };

  function mountDataFolder() {
    FS.mkdir(dataFolder);
    FS.mount(IDBFS, {}, dataFolder);
    addRunDependency('tarrowby-data-folder');
    FS.syncfs(true, function (err) {
      page.marks.data = performance.now();
      if (err) console.warn('tarrowby: saved data could not be read from IndexedDB; starting without it', err);
      removeRunDependency('tarrowby-data-folder');
    });
  }

  function makeTraceDevice() {
    var decoder = new TextDecoder();
    var partial = '';
    var dev = FS.makedev(64, 0);
    FS.registerDevice(dev, {
      open: function () {},
      close: function () {},
      read: function () { return 0; },
      write: function (stream, buffer, offset, length) {
        partial += decoder.decode(buffer.subarray(offset, offset + length), { stream: true });
        var nl;
        while ((nl = partial.indexOf('\n')) >= 0) {
          page.trace.push(partial.slice(0, nl));
          if (page.trace.length > 20000) page.trace.splice(0, 1000);
          partial = partial.slice(nl + 1);
        }
        return length;
      },
    });
    FS.mkdev('/dev/tarrowby-trace', dev);
  }

  // Keeps the sound running. The sound device opens at the player's first gesture (not at start: it
  // delayed the first frame), and a phone suspends the audio context whenever something else takes
  // the sound (a call, the lock screen, another app): at every later gesture, and when the page is
  // shown again, a context that is not running is resumed. Browsers let sound start only from a
  // gesture's end (touchend, pointerup, click, a key), so touchstart alone does not try: asking
  // without the browser's permission only logs a warning.
  // A page's first audio context takes the browser a long moment to make (about 100 ms on a slow
  // phone): made in the first tap's handler, it froze the game right when the player touched it.
  // It is made while the code still downloads instead, when the page has nothing else to do; a
  // context made before any gesture starts suspended (the browser notes that once) and the first
  // gesture resumes it, as below. The sound device then opens in that context.
  function makeAudioContextEarly() {
    setTimeout(function () {
      var SDL2 = Module['SDL2'] = Module['SDL2'] || {};
      if (SDL2.audioContext) return;
      var Context = globalThis.AudioContext || globalThis.webkitAudioContext;
      if (!Context) return;
      try {
        SDL2.audioContext = new Context();
        // Allowed to play already (a browser that lets this site play sound): it waits, silent and
        // without using the sound hardware, for the game to open its sound at the first gesture.
        if (SDL2.audioContext.state === 'running') SDL2.audioContext.suspend().catch(function () {});
      } catch (e) {
        console.warn('tarrowby: no audio context yet', e);  // the sound device makes its own later
      }
    }, 0);
  }
  makeAudioContextEarly();

  function keepAudioRunning() {
    function allowed() {
      var u = navigator.userActivation;
      return !u || u.isActive || u.hasBeenActive;
    }
    function wake() {
      if (!allowed() || document.hidden) return;
      if (runtimeInitialized) _tb_web_open_audio();
      var ctx = Module['SDL2'] && Module['SDL2'].audioContext;
      if (!ctx || ctx.state === 'running' || ctx.state === 'closed') return;
      ctx.resume().catch(function () {});
    }
    ['touchstart', 'touchend', 'pointerup', 'mousedown', 'click', 'keydown'].forEach(function (e) {
      document.addEventListener(e, wake, { capture: true, passive: true });
    });
    document.addEventListener('visibilitychange', wake);
    addEventListener('pageshow', wake);
    addEventListener('focus', wake);
  }

  // A phone may take the WebGL context away (memory pressure, switching apps). Cancelling the
  // event keeps the right to have it back; the game then makes its renderer again. Should it not
  // come back within a few seconds of the page being shown, the page offers "Tap to continue",
  // which starts the game again from the logo.
  var graphicsLost = false, graphicsTimer = 0, heldRemoveHandlers = null;
  function graphicsFailed() {
    dispatchEvent(new CustomEvent('tarrowby-graphics', { detail: 'failed' }));
  }
  function watchGraphics() {
    var canvas = Module['canvas'];
    function armFallback() {
      clearTimeout(graphicsTimer);
      if (graphicsLost && !document.hidden) graphicsTimer = setTimeout(graphicsFailed, 3000);
    }
    canvas.addEventListener('webglcontextlost', function (e) {
      e.preventDefault();
      graphicsLost = true;
      page.graphicsLosses++;
      if (runtimeInitialized) _tb_web_graphics_lost();
      armFallback();
    });
    canvas.addEventListener('webglcontextrestored', function () {
      graphicsLost = false;
      clearTimeout(graphicsTimer);
      page.graphicsRestores++;
      if (runtimeInitialized) _tb_web_graphics_restored();
      dispatchEvent(new CustomEvent('tarrowby-graphics', { detail: 'back' }));
    });
    document.addEventListener('visibilitychange', armFallback);
  }

  // SDL sizes the canvas (its CSS size times the pixel ratio) on the window's resize events. The
  // pixel ratio can change with no resize (a window moved to another screen, the phone's display
  // size setting), and browsers do not all report that as an event: a few times a second the frame
  // loop checks that the canvas's pixel size still matches its box, and when it does not, SDL is
  // told as if the window had been resized.
  function checkCanvasBox() {
    var canvas = Module['canvas'], r = canvas.getBoundingClientRect(), ratio = devicePixelRatio;
    if (canvas.width !== Math.floor(r.width * ratio) || canvas.height !== Math.floor(r.height * ratio))
      dispatchEvent(new Event('resize'));
  }

  // While the game's loop idles (a still picture: it runs from a timer a few times a second), any
  // input and any change of the page bring it back to every animation frame at once, before the
  // browser hands the event to the game, so the first touch is handled in the next frame.
  page.loopIdle = false;  // the frame loop runs from its idle timer now
  page.idleSpells = 0;    // times it has gone idle
  function wake() {
    if (runtimeInitialized) _tb_web_wake();
  }
  function wakeOnInput() {
    ['pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'touchstart', 'touchmove', 'touchend', 'touchcancel',
      'mousedown', 'mousemove', 'mouseup', 'wheel', 'keydown', 'keyup'].forEach(function (e) {
      addEventListener(e, wake, { capture: true, passive: true });
    });
    ['resize', 'orientationchange', 'focus', 'blur', 'pageshow', 'online', 'offline', 'fullscreenchange'].forEach(function (e) {
      addEventListener(e, wake);
    });
    document.addEventListener('visibilitychange', wake);
    if (window.visualViewport) visualViewport.addEventListener('resize', wake);
    Module['canvas'].addEventListener('webglcontextrestored', wake);
  }

  // --- Progress kept outside the page ------------------------------------------------------------
  // Some browsers clear a site's storage after days without a visit unless it is persistent. After
  // the player's first won level the game asks, once a visit and only when it is not kept already;
  // the answer goes to the console.
  page.storageKept = null;
  var askedToKeep = false;
  function askToKeepStorage() {
    if (askedToKeep) return;
    askedToKeep = true;
    var storage = navigator.storage;
    if (!storage || !storage.persist || !storage.persisted) {
      page.storageKept = { asked: false, granted: false };
      console.info('tarrowby: this browser cannot be asked to keep the saved progress');
      return;
    }
    storage.persisted().then(function (kept) {
      if (kept) {
        page.storageKept = { asked: false, granted: true };
        console.info('tarrowby: the browser keeps the saved progress already');
        return;
      }
      return storage.persist().then(function (granted) {
        page.storageKept = { asked: true, granted: !!granted };
        console.info('tarrowby: asked the browser to keep the saved progress: ' + (granted ? 'granted' : 'not granted'));
      });
    }).catch(function (err) {
      page.storageKept = { asked: true, granted: false };
      console.warn('tarrowby: the browser could not be asked to keep the saved progress', err);
    });
  }

  // The settings panel's Export: the progress file is handed out as a download.
  page.filesOffered = 0;
  function offerFile(name, bytes) {
    try {
      var url = URL.createObjectURL(new Blob([bytes], { type: 'application/json' }));
      var a = document.createElement('a');
      a.href = url;
      a.download = name;
      a.style.display = 'none';
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
      page.filesOffered++;
      return true;
    } catch (err) {
      console.warn('tarrowby: the progress file could not be offered as a download', err);
      return false;
    }
  }

  // The settings panel's Import: the browser's file picker. The game calls this in the frame after
  // the player's tap, while the browser still counts the tap as the reason (a picker opened without
  // one is refused). The answer goes to the game once: the file's bytes and name, or that the
  // player closed the picker, or that the file is too large or could not be read.
  page.filePicks = 0;
  var picker = null;
  function pickFile(maxBytes) {
    if (picker) picker.remove();
    var input = (picker = document.createElement('input'));
    input.type = 'file';
    input.accept = '.json,application/json';
    input.style.display = 'none';
    document.body.appendChild(input);
    var answered = false;
    function answer(kind, bytes, name) {
      if (answered) return;
      answered = true;
      input.remove();
      if (picker === input) picker = null;
      var size = bytes ? bytes.length : 0;
      var at = _tb_web_file_buffer(size);  // may grow the memory: HEAPU8 is read after it
      if (size) HEAPU8.set(bytes, at);
      var nameBytes = new TextEncoder().encode(name || '').subarray(0, 255);
      var nameAt = _tb_web_name_buffer();
      HEAPU8.set(nameBytes, nameAt);
      HEAPU8[nameAt + nameBytes.length] = 0;
      _tb_web_file_picked(kind);
      wake();  // the answer comes from a browser event, not a touch: draw its message now
    }
    input.addEventListener('change', function () {
      var file = input.files && input.files[0];
      if (!file) { answer(1); return; }
      if (file.size > maxBytes) { answer(2, null, file.name); return; }
      file.arrayBuffer().then(function (buffer) { answer(0, new Uint8Array(buffer), file.name); }, function (err) {
        console.warn('tarrowby: the picked file could not be read', err);
        answer(3, null, file.name);
      });
    });
    input.addEventListener('cancel', function () { answer(1); });
    page.filePicks++;
    input.click();
  }

  function watchOnline() {
    function report() { _tb_web_set_online(navigator.onLine ? 1 : 0); }
    addEventListener('online', report);
    addEventListener('offline', report);
    report();
  }

  var runtimeReady = Module['onRuntimeInitialized'];
  Module['onRuntimeInitialized'] = function () {
    page.marks.main = performance.now();
    if (runtimeReady) runtimeReady();
  };
  // preInit runs as soon as the file system exists, before the code and the assets have arrived,
  // so reading IndexedDB overlaps the downloads (main still waits for it).
  Module['preInit'] = [].concat(Module['preInit'] || []);
  Module['preInit'].push(function () {
    page.marks.preInit = performance.now();
    makeTraceDevice();
    mountDataFolder();
  });
  Module['preRun'] = [].concat(Module['preRun'] || []);
  Module['preRun'].push(function () {
    page.marks.preRun = performance.now();
    // Files are written once the code's memory exists (the file system copies through it); main
    // waits for the boot package, which has been downloading since the page began.
    loadBootPackage();
    // Everything has arrived: tell the page once, then drop the status hook, because with one set
    // the runtime waits two timer turns ("Running...") before it starts main.
    if (Module['setStatus']) {
      Module['setStatus']('');
      delete Module['setStatus'];
    }
  });

  return {
    installPageHooks: function () {
      watchOnline();
      keepAudioRunning();
      watchGraphics();
      wakeOnInput();
    },
    graphicsFailed: graphicsFailed,
    askToKeepStorage: askToKeepStorage,
    offerFile: offerFile,
    pickFile: pickFile,
    // See web::KeepCanvasHandlers.
    keepCanvasHandlers: function (keep) {
      if (typeof JSEvents !== 'object') return;
      if (keep && !heldRemoveHandlers) {
        heldRemoveHandlers = JSEvents.removeAllHandlersOnTarget;
        JSEvents.removeAllHandlersOnTarget = function () {};
      } else if (!keep && heldRemoveHandlers) {
        JSEvents.removeAllHandlersOnTarget = heldRemoveHandlers;
        heldRemoveHandlers = null;
      }
    },
    persistDataFolder: persistDataFolder,
    watchVisibility: function () {
      document.addEventListener('visibilitychange', function () { if (document.hidden) _tb_web_page_hidden(); });
    },
    frameDone: function (workMs, drawn) {
      var s = page.stats, now = performance.now();
      if (s.last) { s.intervalMsSum += now - s.last; s.intervals++; }
      s.last = now;
      s.frames++;
      if (s.frames % 8 === 0 || page.loopIdle) checkCanvasBox();
      s.workMsSum += workMs;
      if (workMs > s.workMsMax) s.workMsMax = workMs;
      if (drawn && page.firstFrameMs === null) {
        page.firstFrameMs = now;
        page.packagesAtFirstFrame = page.packageLog.map(function (p) { return p.name; });
        dispatchEvent(new Event('tarrowby-first-frame'));
        fetchNext();  // the rest of the content, now that the first frame is out
      }
    },
    // The frame loop went idle (1) or back to every animation frame (0).
    loopPace: function (idle) {
      page.loopIdle = !!idle;
      if (idle) page.idleSpells++;
    },
    // Whether a package is in; when it is not, it is fetched next and the page shows that the game
    // is loading. Names the build does not list have nothing to wait for.
    packageReady: function (name) {
      var p = packages[name];
      if (!p || p.state === 'in') return true;
      fetchSoon(name);
      if (waitingFor !== name) {
        waitingFor = name;
        dispatchEvent(new CustomEvent('tarrowby-waiting', { detail: name }));
      }
      return false;
    },
    // Whether a resource is in a package still on its way (fetched next when it is).
    resourceArriving: function (path) {
      var name = arriving[path];
      if (!name || packages[name].state === 'in') return false;
      fetchSoon(name);
      return true;
    },
    // The same questions for what the game only warms up: the queue and the page stay as they are.
    packageIn: function (name) {
      var p = packages[name];
      return !p || p.state === 'in';
    },
    resourceOnItsWay: function (path) {
      var name = arriving[path];
      return !!name && packages[name].state !== 'in';
    },
    allContentIn: function () {
      return Object.keys(packages).every(function (n) { return packages[n].state === 'in'; });
    },
    // The game has quit. A page cannot close itself, so it says goodbye and offers to play again.
    loopEnded: function () {
      page.ended = true;
      page.whenSaved().then(function () { page.saved = true; });
      dispatchEvent(new Event('tarrowby-ended'));
    },
    startFailed: function (message) { dispatchEvent(new CustomEvent('tarrowby-failed', { detail: message })); },
  };
})();
