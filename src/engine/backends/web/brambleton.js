// The browser's side of the web backend (linked with --js-library): sound out through Web
// Audio, the microphone through getUserMedia, the browser's storage, language, history and
// links. The C++ side (WebAudio, WebPlatform) calls these; the page (index.html) calls the
// ones on Module.brambleton for what needs a user's tap.
//
// Sound and microphone samples pass through ring buffers held here: the engine queues each
// frame's mix and reads what the microphone delivered since its last read, and the audio
// callbacks fill and drain them between frames.

var LibraryBrambleton = {
  $BRAMBLETON: {
    context: null,
    out: null,          // Float32Array ring of interleaved stereo frames
    outRead: 0,
    outWrite: 0,        // frames, both modulo the ring's length
    outQueued: 0,
    underruns: 0,
    mic: null,          // Float32Array ring of mono samples
    micRead: 0,
    micWrite: 0,
    micQueued: 0,
    micState: 0,        // 0 not asked, 1 asking, 2 running, 3 refused, 4 unavailable
    micStream: null,
    micNode: null,
    micWanted: false,
    backPresses: 0,
    viewerToggles: 0,
    ringFrames: 16384,
    frameCosts: [],     // [step ms, draw ms] of the latest frames, for the benchmarks  // a third of a second at 48 kHz: more than any frame waits

    ensureContext: function() {
      if (BRAMBLETON.context) return BRAMBLETON.context;
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return null;
      try {
        BRAMBLETON.context = new Context({sampleRate: 48000, latencyHint: 'interactive'});
      } catch (e) {
        BRAMBLETON.context = new Context();
      }
      var ctx = BRAMBLETON.context;
      BRAMBLETON.out = new Float32Array(BRAMBLETON.ringFrames * 2);
      // A script processor runs on the page's thread, like the engine, so the ring needs no
      // locking; 1024 frames (21 ms) is the smallest size every browser accepts.
      var node = ctx.createScriptProcessor(1024, 0, 2);
      node.onaudioprocess = function(e) {
        var left = e.outputBuffer.getChannelData(0);
        var right = e.outputBuffer.getChannelData(1);
        var ring = BRAMBLETON.out, n = BRAMBLETON.ringFrames;
        for (var i = 0; i < left.length; ++i) {
          if (BRAMBLETON.outQueued > 0) {
            var at = BRAMBLETON.outRead * 2;
            left[i] = ring[at];
            right[i] = ring[at + 1];
            BRAMBLETON.outRead = (BRAMBLETON.outRead + 1) % n;
            --BRAMBLETON.outQueued;
          } else {
            if (i === 0) ++BRAMBLETON.underruns;
            left[i] = 0;
            right[i] = 0;
          }
        }
      };
      node.connect(ctx.destination);
      BRAMBLETON.outNode = node;
      return ctx;
    },

    startMicrophone: function() {
      if (BRAMBLETON.micState === 1 || BRAMBLETON.micState === 2) return;
      var ctx = BRAMBLETON.ensureContext();
      if (!ctx || !navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
        BRAMBLETON.micState = 4;
        BRAMBLETON.tell('microphone-unavailable');
        return;
      }
      BRAMBLETON.micState = 1;
      navigator.mediaDevices.getUserMedia({audio: {echoCancellation: false, noiseSuppression: false,
                                                   autoGainControl: false}, video: false})
        .then(function(stream) {
          BRAMBLETON.micStream = stream;
          var source = ctx.createMediaStreamSource(stream);
          var node = ctx.createScriptProcessor(2048, 1, 1);
          BRAMBLETON.mic = new Float32Array(BRAMBLETON.ringFrames * 4);
          node.onaudioprocess = function(e) {
            if (!BRAMBLETON.micWanted) return;
            var input = e.inputBuffer.getChannelData(0);
            var ring = BRAMBLETON.mic, n = ring.length;
            for (var i = 0; i < input.length; ++i) {
              ring[BRAMBLETON.micWrite] = input[i];
              BRAMBLETON.micWrite = (BRAMBLETON.micWrite + 1) % n;
              if (BRAMBLETON.micQueued < n) ++BRAMBLETON.micQueued;
              else BRAMBLETON.micRead = (BRAMBLETON.micRead + 1) % n;  // the oldest goes
            }
          };
          source.connect(node);
          // A script processor only runs while connected to the output; it writes silence.
          node.connect(ctx.destination);
          BRAMBLETON.micNode = node;
          BRAMBLETON.micState = 2;
          BRAMBLETON.tell('microphone-on');
        })
        .catch(function(error) {
          BRAMBLETON.micState = 3;
          BRAMBLETON.tell('microphone-refused', String(error && error.name || error));
        });
    },

    tell: function(what, detail) {
      if (Module.onBrambletonEvent) Module.onBrambletonEvent(what, detail);
    },
  },

  // --- Sound out ---
  brambleton_audio_open__deps: ['$BRAMBLETON'],
  brambleton_audio_open: function() {
    var ctx = BRAMBLETON.ensureContext();
    return ctx ? ctx.sampleRate : 0;
  },
  brambleton_audio_running__deps: ['$BRAMBLETON'],
  brambleton_audio_running: function() {
    return BRAMBLETON.context && BRAMBLETON.context.state === 'running' ? 1 : 0;
  },
  brambleton_audio_queued__deps: ['$BRAMBLETON'],
  brambleton_audio_queued: function() { return BRAMBLETON.outQueued; },
  brambleton_audio_underruns__deps: ['$BRAMBLETON'],
  brambleton_audio_underruns: function() { return BRAMBLETON.underruns; },
  brambleton_audio_clear__deps: ['$BRAMBLETON'],
  brambleton_audio_clear: function() {
    BRAMBLETON.outRead = BRAMBLETON.outWrite;
    BRAMBLETON.outQueued = 0;
  },
  // Appends `frames` interleaved stereo frames from the wasm heap; what does not fit is dropped.
  brambleton_audio_queue__deps: ['$BRAMBLETON'],
  brambleton_audio_queue: function(samples, frames) {
    if (!BRAMBLETON.out) return 0;
    var ring = BRAMBLETON.out, n = BRAMBLETON.ringFrames;
    var room = n - BRAMBLETON.outQueued;
    var count = Math.min(frames, room);
    var from = samples >> 2;
    for (var i = 0; i < count; ++i) {
      var at = BRAMBLETON.outWrite * 2;
      ring[at] = HEAPF32[from + 2 * i];
      ring[at + 1] = HEAPF32[from + 2 * i + 1];
      BRAMBLETON.outWrite = (BRAMBLETON.outWrite + 1) % n;
    }
    BRAMBLETON.outQueued += count;
    return count;
  },

  // --- Microphone ---
  brambleton_mic_open__deps: ['$BRAMBLETON'],
  brambleton_mic_open: function() {
    if (BRAMBLETON.micState === 3 || BRAMBLETON.micState === 4) return 0;
    BRAMBLETON.micWanted = true;
    BRAMBLETON.micRead = BRAMBLETON.micWrite;
    BRAMBLETON.micQueued = 0;
    BRAMBLETON.startMicrophone();
    return BRAMBLETON.context ? BRAMBLETON.context.sampleRate : 0;
  },
  brambleton_mic_state__deps: ['$BRAMBLETON'],
  brambleton_mic_state: function() { return BRAMBLETON.micState; },
  brambleton_mic_close__deps: ['$BRAMBLETON'],
  brambleton_mic_close: function() {
    BRAMBLETON.micWanted = false;
    BRAMBLETON.micQueued = 0;
  },
  brambleton_mic_read__deps: ['$BRAMBLETON'],
  brambleton_mic_read: function(out, max) {
    if (!BRAMBLETON.mic) return 0;
    var ring = BRAMBLETON.mic, n = ring.length;
    var count = Math.min(max, BRAMBLETON.micQueued);
    var to = out >> 2;
    for (var i = 0; i < count; ++i) {
      HEAPF32[to + i] = ring[BRAMBLETON.micRead];
      BRAMBLETON.micRead = (BRAMBLETON.micRead + 1) % n;
    }
    BRAMBLETON.micQueued -= count;
    return count;
  },

  // --- Storage, language, history, links ---
  // The stored text under `key`, as a string the caller frees; null when there is none.
  brambleton_storage_get: function(key) {
    var value = null;
    try { value = window.localStorage.getItem(UTF8ToString(key)); } catch (e) {}
    if (value === null) return 0;
    var size = lengthBytesUTF8(value) + 1;
    var text = _malloc(size);
    stringToUTF8(value, text, size);
    return text;
  },
  brambleton_storage_set: function(key, value) {
    try {
      window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
      return 1;
    } catch (e) {
      return 0;  // storage full or switched off (a private window)
    }
  },
  brambleton_browser_language: function() {
    var language = (navigator.languages && navigator.languages[0]) || navigator.language || '';
    var size = lengthBytesUTF8(language) + 1;
    var text = _malloc(size);
    stringToUTF8(language, text, size);
    return text;
  },
  // The back key and the viewer switch, counted here as they happen and taken once per frame.
  brambleton_take_back_presses__deps: ['$BRAMBLETON'],
  brambleton_take_back_presses: function() {
    var n = BRAMBLETON.backPresses;
    BRAMBLETON.backPresses = 0;
    return n;
  },
  brambleton_take_viewer_toggles__deps: ['$BRAMBLETON'],
  brambleton_take_viewer_toggles: function() {
    var n = BRAMBLETON.viewerToggles;
    BRAMBLETON.viewerToggles = 0;
    return n;
  },
  // Keeps one history entry of our own, so the browser's back (a phone's back key, a swipe)
  // comes to the story as its back key instead of leaving the page.
  brambleton_history_start__deps: ['$BRAMBLETON'],
  brambleton_history_start: function() {
    if (!window.history || !window.history.pushState) return;
    window.history.replaceState({brambleton: 'base'}, '');
    window.history.pushState({brambleton: 'story'}, '');
    window.addEventListener('popstate', function(event) {
      ++BRAMBLETON.backPresses;
      window.history.pushState({brambleton: 'story'}, '');
    });
  },
  brambleton_viewer_shown__deps: ['$BRAMBLETON'],
  brambleton_viewer_shown: function(on) { BRAMBLETON.tell('viewer', on ? 'on' : 'off'); },
  brambleton_open_url: function(url) {
    var opened = window.open(UTF8ToString(url), '_blank', 'noopener');
    return opened !== null ? 1 : 0;
  },
  brambleton_screen_angle: function() {
    if (window.screen && window.screen.orientation && typeof window.screen.orientation.angle === 'number')
      return window.screen.orientation.angle;
    return typeof window.orientation === 'number' ? window.orientation : 0;
  },
  brambleton_frame_done__deps: ['$BRAMBLETON'],
  brambleton_frame_done: function(stepMs, drawMs) {
    var costs = BRAMBLETON.frameCosts;
    costs.push([stepMs, drawMs]);
    if (costs.length > 4096) costs.splice(0, costs.length - 4096);
  },

  // The page's own switches (the first tap, the viewer button), for index.html.
  brambleton_page_start__deps: ['$BRAMBLETON'],
  brambleton_page_start: function() {
    Module.brambleton = {
      startSound: function() {
        var ctx = BRAMBLETON.ensureContext();
        if (ctx && ctx.state !== 'running') ctx.resume();
      },
      startMicrophone: function() { BRAMBLETON.startMicrophone(); },
      toggleViewer: function() { ++BRAMBLETON.viewerToggles; },
      back: function() { ++BRAMBLETON.backPresses; },
      // The step and draw times of the frames since the last call, in milliseconds.
      takeFrameCosts: function() { return BRAMBLETON.frameCosts.splice(0); },
      state: function() {
        return {sound: BRAMBLETON.context ? BRAMBLETON.context.state : 'none', microphone: BRAMBLETON.micState,
                queued: BRAMBLETON.outQueued, underruns: BRAMBLETON.underruns};
      },
    };
    BRAMBLETON.tell('started');
  },
};

autoAddDeps(LibraryBrambleton, '$BRAMBLETON');
mergeInto(LibraryManager.library, LibraryBrambleton);
