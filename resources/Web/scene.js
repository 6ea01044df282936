// The scene's behaviour: what it asks Orlea, when, and what each of the user's actions does to
// the page's state. The state is one store; the actions, one set for each view in `scene/`,
// change it and ask Orlea through one caller. The views only read the state and call these
// actions. Failed calls become Italian lines in the state; the page never stops working because
// of one.

import { makeApi } from './lib/api.js';
import { demoFetch, demoWorld } from './lib/demo.js';
import { parseHash, phaseOf } from './lib/format.js';
import { createStore } from './lib/store.js';
import { groupRows, tideCounts } from './lib/tide.js';
import { accountActions } from './scene/accounts.js';
import { conversationActions } from './scene/conversation.js';
import { settingsActions } from './scene/settings.js';
import { skyActions } from './scene/sky.js';
import { tideActions } from './scene/tide.js';
import { weekActions } from './scene/week.js';

const PAYLOAD_EVERY = 60_000; // fresh scan while the page is seen
const SKY_EVERY = 300_000; // stars, their history and the silence
const TICK_EVERY = 30_000; // ages move on between scans

// The page's state as it starts, before Orlea has answered anything.
function initialState(where) {
  const hour = where.hour ?? new Date().getHours();
  return {
    view: where.welcome ? 'benvenuto' : 'scena',
    demo: where.demo,
    phase: phaseOf(hour),
    welcomeAsked: where.welcome,
    visible: true,
    focused: true,
    now: Date.now(),
    payload: null,
    payloadAt: 0,
    fresh: false,
    left: new Set(),
    arrived: new Set(),
    undo: null,
    selected: null,
    drafts: {},
    previousDrafts: {},
    sent: {},
    stars: null,
    constellations: null,
    catalog: null,
    history: null,
    expandedStar: null,
    starNotes: {},
    week: null,
    weeks: [],
    settings: null,
    extensions: null,
    refused: [],
    // Every message store, where it was looked for and what was found (/api/fonti).
    sources: null,
    // What this computer can do with each conversation opened, by its key (/api/conversazione).
    here: {},
    silence: null,
    desktop: null,
    update: null,
    account: null,
    device: null,
    notice: null,
    errors: [],
    failed: {},
    // What is being asked now, each with the moment it was asked: a button waits for it.
    busy: {},
  };
}

export function createScene(hash, fetchFn) {
  const where = parseHash(hash);
  const store = createStore(initialState(where));

  const report = (route, text) => {
    store.set((s) => ({
      errors: [...s.errors, { route, text, at: Date.now() }].slice(-8),
      failed: { ...s.failed, [route]: text },
    }));
  };
  const succeeded = (route) =>
    store.get().failed[route] && store.set((s) => ({ failed: { ...s.failed, [route]: undefined } }));
  // The answers' lines not of their route's shape, for the probe: a fault of the page or of Orlea.
  let misfits = [];
  const misfit = (lines) => {
    misfits = [...misfits, ...lines].slice(-20);
  };
  const api = makeApi(where.demo ? demoFetch(demoWorld()) : fetchFn, report, misfit);
  const busy = (name, value) => store.set((s) => ({ busy: { ...s.busy, [name]: value } }));
  // A call that the page waits for: `name` is busy while it runs.
  async function call(name, route, params, options) {
    busy(name, Date.now());
    const r = await api(route, params, options);
    busy(name, 0);
    return r;
  }
  const notice = (text, kind = 'info') => store.set({ notice: { text, kind, at: Date.now() } });

  // The views' actions call one another through `scene`, as the page does.
  const scene = {};
  const context = { store, api, call, notice, succeeded, where, scene };
  Object.assign(
    scene,
    tideActions(context),
    conversationActions(context),
    skyActions(context),
    weekActions(context),
    settingsActions(context),
    accountActions(context),
  );

  function show(view) {
    store.set({ view, selected: view === 'scena' ? store.get().selected : null });
    if (view === 'settimana') scene.loadWeek();
    if (view === 'account') scene.loadCatalog();
    if (view === 'impostazioni') {
      scene.loadUpdate(false);
      scene.iphone();
    }
  }

  // --- Timers and the window's calls ---------------------------------------------------------

  const timers = [];
  function startTimers() {
    stopTimers();
    timers.push(setInterval(() => scene.loadPayload(false), PAYLOAD_EVERY));
    timers.push(
      setInterval(() => {
        scene.loadStars(false);
        scene.loadHistory();
        scene.loadSilence();
      }, SKY_EVERY),
    );
    timers.push(setInterval(() => store.set({ now: Date.now() }), TICK_EVERY));
  }
  function stopTimers() {
    while (timers.length) clearInterval(timers.pop());
  }

  function refreshIfStale() {
    if (Date.now() - store.get().payloadAt > PAYLOAD_EVERY) scene.loadPayload(false);
    store.set({ now: Date.now() });
  }

  function visible(flag) {
    const on = flag !== false;
    if (on === store.get().visible) return;
    store.set({ visible: on });
    if (on) {
      startTimers();
      refreshIfStale();
    } else {
      stopTimers();
    }
  }

  function focus(flag) {
    const on = flag !== false;
    store.set({ focused: on });
    if (on && store.get().visible) refreshIfStale();
  }

  async function start() {
    scene.loadPayload(true).then(() => scene.loadPayload(false));
    const settings = await scene.loadSettings();
    if (settings.ok && settings.data.benvenuto === false) store.set({ view: 'benvenuto' });
    scene.loadSources();
    scene.loadExtensions();
    scene.loadSilence();
    scene.loadWeek();
    scene.loadUpdate(false);
    scene.loadStars(false);
    scene.loadSky();
    scene.loadConstellations();
    scene.loadHistory();
    if (store.get().visible) startTimers();
  }

  // The page's state for the window's probe, as JSON text.
  function probe() {
    const s = store.get();
    const shown = scene.rows();
    const groups = groupRows(shown);
    return JSON.stringify({
      view: s.view,
      demo: s.demo,
      phase: s.phase,
      visible: s.visible,
      counts: {
        ...tideCounts(shown),
        stelle: (s.stars || []).length,
        costellazioni: (s.constellations || []).length,
      },
      rows: groups.flatMap((g) => g.rows.map((r) => ({ key: r.key, chi: r.chi, gruppo: g.id }))),
      selected: s.selected,
      fresh: s.fresh,
      busy: Object.keys(s.busy).filter((k) => s.busy[k]),
      errors: s.errors.map((e) => `${e.route}: ${e.text}`),
      forme: misfits,
      // Milliseconds from the page's start to the first tide drawn, null before it.
      firstTide: globalThis.performance?.getEntriesByName('orlea-prima-marea')[0]?.startTime ?? null,
      errs: globalThis.__err || [],
    });
  }

  return Object.assign(scene, {
    store,
    start,
    probe,
    visible,
    focus,
    show,
    dismissError: (at) => store.set((s) => ({ errors: s.errors.filter((e) => e.at !== at) })),
    dismissNotice: () => store.set({ notice: null }),
  });
}
