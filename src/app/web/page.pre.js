// The page's side of the web build's main (web_main.cpp), read before the game's script.

// The address's parameters become the game's words: ?script=Scripts/demo.txt&quality=low gives
// "script=Scripts/demo.txt" "quality=low". web_main.cpp says which it takes.
Module.arguments = Module.arguments || [];
if (typeof location !== 'undefined') {
  new URLSearchParams(location.search).forEach(function (value, name) {
    Module.arguments.push(name + '=' + value);
  });
}

// The script's and the game's lines, on the browser's console.
Module.print = function (text) { console.log(text); };
Module.printErr = function (text) { console.warn(text); };

// A browser starts sound only after the player touched the page. Emscripten's OpenAL resumes
// its context on the first press, but a touch counts as the player's only once the finger
// lifts, so the press alone may be refused: keep trying on every kind of press until the sound
// runs.
(function () {
  const kinds = ['pointerdown', 'pointerup', 'touchend', 'mousedown', 'keydown', 'click'];
  function contexts() {
    const all = [];
    if (typeof AL !== 'undefined' && AL.contexts)
      for (const id in AL.contexts)
        if (AL.contexts[id] && AL.contexts[id].audioCtx) all.push(AL.contexts[id].audioCtx);
    return all;
  }
  function resume() {
    const list = contexts();
    let waiting = list.length === 0;  // no sound yet: listen on
    list.forEach(function (ctx) {
      if (ctx.state !== 'running') {
        waiting = true;
        ctx.resume().catch(function () {});
      }
    });
    if (!waiting) kinds.forEach(function (k) { document.removeEventListener(k, resume, true); });
  }
  Module.tsSoundState = function () {
    const list = contexts();
    return list.length ? list[0].state : 'none';
  };
  if (typeof document !== 'undefined')
    kinds.forEach(function (k) { document.addEventListener(k, resume, true); });
})();

// A failure the game cannot go on from is said on the page, not only on the console.
Module.onAbort = function (what) {
  if (Module.tsNotice) Module.tsNotice('The game stopped: ' + what + '. Reload the page to try again.');
};
