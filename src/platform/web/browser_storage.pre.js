// The browser's side of the data folder (browser_storage.h): before the game starts, every file
// the browser keeps for the game is written back into /data; afterwards each file the game
// writes whole is copied into the browser. Small files go to localStorage (written at once, so
// a page closed a frame later keeps them), large ones to IndexedDB.
Module.tsStorage = (function() {
    const root = '/data';
    const prefix = 'trapspeed:';  // localStorage keys: prefix + the file's name
    const dbName = 'trapspeed', table = 'files';
    const storage = {problem: '', db: null, told: false};

    // Names as the data folder takes them: plain parts, none empty or starting with a dot, at
    // most four; anything else found in the browser's storage is left there, unread.
    function validName(name) {
        const parts = name.split('/');
        return parts.length <= 4 &&
            parts.every(p => /^[A-Za-z0-9_.-]{1,64}$/.test(p) && p[0] !== '.');
    }

    function say(text) {
        console.warn('storage: ' + text);
        if (Module.tsNotice) Module.tsNotice(text);
    }

    // Said once on the page until a copy succeeds again; the game goes on either way.
    function refused(error) {
        if (storage.told) return;
        storage.told = true;
        const why = error && error.name === 'QuotaExceededError' ?
            'the browser\'s storage for this page is full' :
            'the browser refused to keep it (' + (error && (error.name || error.message) || error) +
                ')';
        say('Your progress could not be saved: ' + why +
            '. The game goes on, and keeps it until this page is closed.');
    }

    function toBase64(bytes) {
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(text);
    }

    function fromBase64(text) {
        const raw = atob(text);
        const bytes = new Uint8Array(raw.length);
        for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
        return bytes;
    }

    function inLocalStorage(name) {
        try {
            return localStorage.getItem(prefix + name) !== null;
        } catch (e) {
            return false;
        }
    }

    function writeBack(name, bytes) {
        const path = root + '/' + name;
        const dir = path.substring(0, path.lastIndexOf('/'));
        FS.mkdirTree(dir);
        FS.writeFile(path, bytes);
    }

    storage.save = function(path, name, large) {
        let bytes;
        try {
            bytes = FS.readFile(path);
        } catch (e) {
            return false;  // nothing there to copy
        }
        if (large) {
            if (!storage.db) {
                refused(new Error('IndexedDB is not open'));
                return false;
            }
            try {
                const tx = storage.db.transaction(table, 'readwrite');
                tx.objectStore(table).put(bytes, name);
                tx.oncomplete = function() { storage.told = false; };
                tx.onabort = function() { refused(tx.error); };
                if (tx.commit) tx.commit();
            } catch (e) {
                refused(e);
                return false;
            }
            return true;
        }
        try {
            localStorage.setItem(prefix + name, toBase64(bytes));
        } catch (e) {
            refused(e);
            return false;
        }
        storage.told = false;
        return true;
    };

    // The restore: localStorage now, IndexedDB before the game's main() runs.
    Module.preRun = Module.preRun || [];
    Module.preRun.push(function() {
        FS.mkdirTree(root);
        const problems = [];
        try {
            for (let i = 0; i < localStorage.length; ++i) {
                const key = localStorage.key(i);
                if (!key.startsWith(prefix) || !validName(key.slice(prefix.length))) continue;
                try {
                    writeBack(key.slice(prefix.length), fromBase64(localStorage.getItem(key)));
                } catch (e) {
                    console.warn(
                        'storage: ' + key + ' is not a file the game wrote; left as it is');
                }
            }
        } catch (e) {
            problems.push('localStorage: ' + (e.name || e.message || e));
        }
        addRunDependency('trapspeed-storage');
        const done = function(problem) {
            if (problem) problems.push('IndexedDB: ' + problem);
            storage.problem = problems.join('; ');
            if (storage.problem) {
                storage.told = true;
                say('This browser does not keep the game\'s progress for this page (' +
                    storage.problem +
                    '). The game goes on, and keeps it until this page is closed.');
            }
            removeRunDependency('trapspeed-storage');
        };
        let request;
        try {
            request = indexedDB.open(dbName, 1);
        } catch (e) {
            done(e.name || e.message || String(e));
            return;
        }
        request.onupgradeneeded = function() { request.result.createObjectStore(table); };
        request.onerror = function() { done(request.error && request.error.name || 'refused'); };
        request.onblocked = function() { done('blocked by another tab'); };
        request.onsuccess = function() {
            storage.db = request.result;
            let tx;
            try {
                tx = storage.db.transaction(table, 'readonly');
            } catch (e) {
                done(e.name || e.message || String(e));
                return;
            }
            const cursor = tx.objectStore(table).openCursor();
            cursor.onsuccess = function() {
                const c = cursor.result;
                if (!c) return;
                // localStorage's copy of a small file is the one the game wrote last.
                if (typeof c.key === 'string' && validName(c.key) &&
                    c.value instanceof Uint8Array && !inLocalStorage(c.key))
                    writeBack(c.key, c.value);
                c.continue();
            };
            tx.oncomplete = function() { done(''); };
            tx.onerror = function() { done(tx.error && tx.error.name || 'read failed'); };
        };
    });
    return storage;
})();
