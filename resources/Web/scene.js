// The scene's behaviour: what it asks Orlea, when, and what each of the user's actions does to
// the page's state. The views only read the state and call these actions. Failed calls become
// Italian lines in the state; the page never stops working because of one.

import { makeApi } from './lib/api.js';
import { demoFetch, demoWeeks, demoWorld } from './lib/demo.js';
import { parseHash, phaseOf } from './lib/format.js';
import { refusals } from './lib/settings.js';
import { createStore } from './lib/store.js';
import { agedRows, groupRows, tideCounts } from './lib/tide.js';
import { mergeWeeks, weekKey } from './lib/week.js';

const PAYLOAD_EVERY = 60_000; // fresh scan while the page is seen
const SKY_EVERY = 300_000; // stars, their history and the silence
const TICK_EVERY = 30_000; // ages move on between scans
const WEEKS_KEY = 'orlea.settimane';
const SCAN_KEYS = ['messaggi', 'whatsapp', 'gruppi', 'email', 'chiamate', 'vip', 'motore'];

export function createScene(hash, fetchFn) {
  const where = parseHash(hash);
  const now = new Date();
  const hour = where.hour ?? now.getHours();
  const store = createStore({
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
    refused: [],
    silence: null,
    update: null,
    account: null,
    device: null,
    notice: null,
    errors: [],
    failed: {},
    busy: {},
  });

  const report = (route, text) => {
    store.set((s) => ({
      errors: [...s.errors, { route, text, at: Date.now() }].slice(-8),
      failed: { ...s.failed, [route]: text },
    }));
  };
  const succeeded = (route) =>
    store.get().failed[route] && store.set((s) => ({ failed: { ...s.failed, [route]: undefined } }));
  const api = makeApi(where.demo ? demoFetch(demoWorld()) : fetchFn, report);
  const busy = (name, value) => store.set((s) => ({ busy: { ...s.busy, [name]: value } }));
  const notice = (text, kind = 'info') => store.set({ notice: { text, kind, at: Date.now() } });

  // --- The tide -------------------------------------------------------------------------------

  let freshSeen = false;
  async function loadPayload(fromCache) {
    busy('zirta', true);
    const r = await api('zirta', fromCache ? { cache: '1' } : {});
    busy('zirta', false);
    if (!r.ok) return;
    succeeded('zirta');
    if (fromCache && freshSeen) return; // a fresh scan already arrived: keep it
    if (!fromCache) freshSeen = true;
    acceptPayload(r.data, !fromCache && r.data.daCache !== true);
  }

  function acceptPayload(payload, fresh) {
    const keys = new Set((payload.elenco || []).map((r) => r.key));
    store.set((s) => ({
      // Rows that came with this scan arrive with a short motion; the first scan brings none.
      arrived: s.payload ? new Set([...keys].filter((k) => !s.payload.elenco?.some((r) => r.key === k))) : new Set(),
      payload,
      payloadAt: Date.now(),
      now: Date.now(),
      fresh,
      // A conversation let go that a new scan no longer lists needs no hiding any more.
      left: new Set([...s.left].filter((k) => keys.has(k))),
    }));
  }

  function rows() {
    const s = store.get();
    if (!s.payload) return [];
    return agedRows(s.payload, (s.now - s.payloadAt) / 1000, s.left);
  }

  async function leave(key) {
    const s = store.get();
    const row = rows().find((r) => r.key === key);
    if (!row) return;
    const index = s.payload.elenco.findIndex((r) => r.key === key);
    store.set((st) => ({
      left: new Set([...st.left, key]),
      undo: { key, chi: row.chi, row: s.payload.elenco[index], index, at: Date.now() },
      selected: st.selected === key ? null : st.selected,
    }));
    const r = await api('azione', { tipo: 'lascia', key });
    if (!r.ok) {
      store.set((st) => ({ left: new Set([...st.left].filter((k) => k !== key)), undo: null }));
    }
  }

  async function undoLeave() {
    const u = store.get().undo;
    if (!u) return;
    store.set((st) => {
      const elenco = [...st.payload.elenco];
      if (!elenco.some((r) => r.key === u.key)) elenco.splice(Math.min(u.index, elenco.length), 0, u.row);
      return {
        undo: null,
        left: new Set([...st.left].filter((k) => k !== u.key)),
        payload: { ...st.payload, elenco },
      };
    });
    const r = await api('azione', { tipo: 'riprendi', key: u.key });
    if (!r.ok) store.set((st) => ({ left: new Set([...st.left, u.key]) }));
  }

  async function keep(key, on) {
    const mark = (value) =>
      store.set((st) => ({
        payload: {
          ...st.payload,
          elenco: st.payload.elenco.map((r) => (r.key === key ? { ...r, tenuto: value } : r)),
        },
      }));
    mark(on);
    const r = await api('azione', { tipo: on ? 'tieni' : 'molla', key });
    if (!r.ok) mark(!on);
  }

  async function readWithModel() {
    if (store.get().busy.leggi) return;
    busy('leggi', Date.now());
    const r = await api('leggi');
    busy('leggi', 0);
    if (r.ok) {
      acceptPayload(r.data, true);
      notice('Il modello ha letto i messaggi in attesa.');
    }
  }

  // --- A conversation ------------------------------------------------------------------------

  function select(key) {
    store.set((s) => {
      const row = rows().find((r) => r.key === key);
      const drafts = { ...s.drafts };
      if (row && drafts[key] === undefined) drafts[key] = row.bozza || '';
      return { selected: key, drafts, view: 'scena' };
    });
  }

  const setDraft = (key, text) => store.set((s) => ({ drafts: { ...s.drafts, [key]: text } }));

  async function rewrite(key, intent) {
    const row = rows().find((r) => r.key === key);
    if (!row) return;
    const before = store.get().drafts[key] ?? '';
    busy(`riscrivi:${key}`, true);
    const r = await api(
      'riscrivi',
      { originale: row.testo, chi: row.chi, canale: row.canale, bozza: before, intento: intent },
      { post: true },
    );
    busy(`riscrivi:${key}`, false);
    if (r.ok && typeof r.data.testo === 'string') {
      store.set((s) => ({
        drafts: { ...s.drafts, [key]: r.data.testo },
        previousDrafts: { ...s.previousDrafts, [key]: before },
      }));
    } else {
      setSent(key, { kind: 'errore', text: r.error || 'L\u2019agente non ha risposto, riprova' });
    }
  }

  function restoreDraft(key) {
    store.set((s) => {
      const previousDrafts = { ...s.previousDrafts };
      const text = previousDrafts[key];
      delete previousDrafts[key];
      return { drafts: { ...s.drafts, [key]: text ?? s.drafts[key] }, previousDrafts };
    });
  }

  const setSent = (key, value) => store.set((s) => ({ sent: { ...s.sent, [key]: value } }));

  async function send(key) {
    const row = rows().find((r) => r.key === key);
    if (!row) return;
    const testo = store.get().drafts[key] ?? '';
    busy(`invia:${key}`, true);
    const r = await api(
      'invia',
      { canale: row.canale, handle: row.handle, link: row.link, testo, key },
      { post: true },
    );
    busy(`invia:${key}`, false);
    if (!r.ok) {
      setSent(key, { kind: 'errore', text: r.error });
      return;
    }
    const where = r.data.dove ? `Inviato con ${r.data.dove}.` : 'Inviato.';
    if (typeof r.data.nota === 'string' && r.data.nota) {
      setSent(key, { kind: 'nota', text: `${where} ${r.data.nota}` });
    } else {
      // Orlea counts the conversation as answered: it leaves the tide, and the line stays in view.
      setSent(key, { kind: 'ok', text: where });
      store.set((s) => ({ left: new Set([...s.left, key]), selected: null }));
      notice(`Risposta a ${row.chi} inviata${r.data.dove ? ` con ${r.data.dove}` : ''}.`);
    }
  }

  async function openInApp(key) {
    const row = rows().find((r) => r.key === key);
    if (!row) return;
    const r = await api(
      'azione',
      {
        tipo: 'apri',
        key,
        canale: row.canale,
        handle: row.handle,
        link: row.link,
        bozza: store.get().drafts[key] ?? row.bozza,
      },
      { post: true },
    );
    if (r.ok) setSent(key, { kind: 'ok', text: `Aperta in ${appName(row.canale)}.` });
  }

  // --- The sky -------------------------------------------------------------------------------

  async function loadStars(force) {
    busy('stelle', true);
    const r = await api('stelle', force ? { force: '1' } : {});
    busy('stelle', false);
    if (r.ok && Array.isArray(r.data.stelle)) {
      succeeded('stelle');
      store.set({ stars: r.data.stelle });
    }
  }

  async function loadConstellations(extra = {}) {
    const r = await api('costellazioni', extra);
    if (r.ok && Array.isArray(r.data.costellazioni)) {
      store.set({ constellations: r.data.costellazioni });
    }
  }

  async function loadHistory() {
    const r = await api('storia');
    if (r.ok) store.set({ history: { storia: r.data.storia || [], problemi: r.data.problemi || [] } });
  }

  async function loadCatalog() {
    const r = await api('catalogo');
    if (r.ok && Array.isArray(r.data.servizi)) store.set({ catalog: r.data.servizi });
  }

  const expandStar = (id) =>
    store.set((s) => ({ expandedStar: s.expandedStar === id ? null : id, selected: null }));

  async function askClaude(id) {
    busy(`claude:${id}`, true);
    const r = await api('claude', { id });
    busy(`claude:${id}`, false);
    let text = r.error;
    if (r.ok) {
      const project = r.data.progetto ? ` nel progetto ${r.data.progetto}` : '';
      text =
        r.data.dove === 'terminale'
          ? `Claude Code è partito nel terminale${project}.`
          : `Il riassunto è negli appunti${project}: incollalo in Claude.`;
    }
    store.set((s) => ({ starNotes: { ...s.starNotes, [id]: { ok: r.ok, text } } }));
  }

  // The star lists are changed from the stored settings: never from lists the page has not read.
  async function currentSettings() {
    return store.get().settings || (await loadSettings()).data;
  }

  async function hideStar(id) {
    const settings = await currentSettings();
    if (!settings) return;
    const hidden = [...new Set([...(settings.stelleNascoste || []), id])];
    store.set((st) => ({ stars: (st.stars || []).filter((x) => x.id !== id), expandedStar: null }));
    await saveSettings({ stelleNascoste: hidden });
  }

  async function showService(id, on) {
    const s = await currentSettings();
    if (!s) return;
    const hidden = (s.stelleNascoste || []).filter((x) => x !== id);
    const added = (s.stelleAggiunte || []).filter((x) => x !== id);
    const body = on
      ? { stelleNascoste: hidden, stelleAggiunte: [...added, id] }
      : { stelleNascoste: [...hidden, id], stelleAggiunte: added };
    await saveSettings(body);
    await Promise.all([loadCatalog(), loadStars(true)]);
  }

  async function hideConstellation(name, on) {
    await loadConstellations({ nascondi: name, on: on ? '1' : '0' });
  }

  const openLink = (url) => url && api('apri', { url });

  // --- Silence, week, update, settings --------------------------------------------------------

  async function loadSilence(azione) {
    busy('silenzio', true);
    const r = await api('silenzio', azione ? { azione } : {});
    busy('silenzio', false);
    if (r.ok) {
      store.set({ silence: r.data });
      if (azione === 'prepara') {
        notice(`Ho preparato ${r.data.file ?? 0} scorciatoie: aggiungile e riprova.`);
      }
    }
  }

  async function switchSilence(on) {
    await saveSettings({ silenzio: on });
    await loadSilence('applica');
  }

  async function loadWeek() {
    const r = await api('settimana');
    if (!r.ok) return;
    let weeks = [];
    try {
      weeks = where.demo ? demoWeeks() : JSON.parse(localStorage.getItem(WEEKS_KEY) || '[]');
    } catch {
      weeks = [];
    }
    weeks = mergeWeeks(weeks, weekKey(new Date()), r.data);
    try {
      if (!where.demo) localStorage.setItem(WEEKS_KEY, JSON.stringify(weeks));
    } catch {
      // Without storage the page keeps the weeks of this session only.
    }
    store.set({ week: r.data, weeks });
  }

  async function loadUpdate(check) {
    busy('aggiornamento', true);
    const r = await api('aggiornamento', check ? { controlla: '1' } : {});
    busy('aggiornamento', false);
    if (r.ok) store.set({ update: r.data });
  }

  async function installUpdate() {
    busy('aggiorna', true);
    const r = await api('aggiorna');
    busy('aggiorna', false);
    if (r.ok) notice('Aggiornamento installato: Orlea si riapre tra un attimo.');
  }

  async function loadSettings() {
    const r = await api('settings');
    if (r.ok) store.set({ settings: r.data });
    return r;
  }

  async function saveSettings(body) {
    busy('settings', true);
    const r = await api('settings', { body: JSON.stringify(body) }, { post: true });
    busy('settings', false);
    // A field's sentence lasts until that field is sent again.
    if (r.ok) {
      store.set((s) => ({
        settings: r.data,
        refused: [...s.refused.filter((x) => !(x.key in body)), ...refusals(body, r.data)],
      }));
      // What the tide holds depends on these: the sources read, the important people and whether
      // a model can read. A fresh scan shows the change instead of the last one.
      if (SCAN_KEYS.some((k) => k in body)) loadPayload(false);
    }
    return r;
  }

  async function testNotification() {
    busy('prova', true);
    const r = await api('prova');
    busy('prova', false);
    if (r.ok) notice(`Notifica di prova consegnata: ${r.data.dove || 'nessuno'}.`);
  }

  async function finishWelcome() {
    await saveSettings({ benvenuto: true });
    store.set({ view: 'scena', welcomeAsked: false });
  }

  const askAccess = () => api('accesso');

  // --- Accounts ------------------------------------------------------------------------------

  async function openAccount(id) {
    store.set({ account: { id, loading: true } });
    const r = await api('account', { id });
    store.set({ account: r.ok ? { id, ...r.data } : { id, errore: r.error } });
  }

  async function connectAccount(id, token) {
    busy(`account:${id}`, true);
    const r = await api('account', { id, azione: 'collega', token }, { post: true });
    busy(`account:${id}`, false);
    if (r.ok) {
      notice('Account collegato: la sua stella si accende tra poco.');
      await Promise.all([loadCatalog(), openAccount(id)]);
      loadStars(true);
    } else {
      store.set((s) => ({ account: { ...s.account, errore: r.error } }));
    }
  }

  async function disconnectAccount(id) {
    busy(`account:${id}`, true);
    const r = await api('account', { id, azione: 'scollega' }, { post: true });
    busy(`account:${id}`, false);
    if (r.ok) {
      notice('Account scollegato.');
      await Promise.all([loadCatalog(), openAccount(id)]);
      loadStars(true);
    }
  }

  let deviceRun = 0;
  async function githubSignIn() {
    const run = ++deviceRun;
    store.set({ device: { stato: 'avvio' } });
    const start = await api('github-oauth');
    if (run !== deviceRun) return;
    if (!start.ok) {
      store.set({ device: { stato: 'errore', errore: start.error } });
      return;
    }
    store.set({ device: { stato: 'attesa', codice: start.data.codice, dove: start.data.dove } });
    for (;;) {
      const r = await api('github-oauth', { azione: 'attendi' });
      if (run !== deviceRun) return;
      if (r.ok && r.data.ok === true) {
        store.set({ device: { stato: 'fatto' } });
        await Promise.all([loadCatalog(), openAccount('github')]);
        loadStars(true);
        return;
      }
      if (!r.ok || r.data.attesa !== true) {
        const errore = r.error || 'GitHub non ha risposto: ricomincia.';
        store.set((s) => ({ device: { ...s.device, stato: 'errore', errore } }));
        return;
      }
    }
  }

  function cancelSignIn() {
    deviceRun++;
    store.set({ device: null });
  }

  // --- Views, timers and the window's calls --------------------------------------------------

  function show(view) {
    store.set({ view, selected: view === 'scena' ? store.get().selected : null });
    if (view === 'settimana') loadWeek();
    if (view === 'account') loadCatalog();
    if (view === 'impostazioni') loadUpdate(false);
  }

  const timers = [];
  function startTimers() {
    stopTimers();
    timers.push(setInterval(() => loadPayload(false), PAYLOAD_EVERY));
    timers.push(
      setInterval(() => {
        loadStars(false);
        loadHistory();
        loadSilence();
      }, SKY_EVERY),
    );
    timers.push(setInterval(() => store.set({ now: Date.now() }), TICK_EVERY));
  }
  function stopTimers() {
    while (timers.length) clearInterval(timers.pop());
  }

  function refreshIfStale() {
    if (Date.now() - store.get().payloadAt > PAYLOAD_EVERY) loadPayload(false);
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
    loadPayload(true).then(() => loadPayload(false));
    const settings = await loadSettings();
    if (settings.ok && settings.data.benvenuto === false) store.set({ view: 'benvenuto' });
    loadSilence();
    loadWeek();
    loadUpdate(false);
    loadStars(false);
    loadConstellations();
    loadHistory();
    if (store.get().visible) startTimers();
  }

  // The page's state for the window's probe, as JSON text.
  function probe() {
    const s = store.get();
    const shown = rows();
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
      // Milliseconds from the page's start to the first tide drawn, null before it.
      firstTide: globalThis.performance?.getEntriesByName('orlea-prima-marea')[0]?.startTime ?? null,
      errs: globalThis.__err || [],
    });
  }

  return {
    store,
    rows,
    start,
    probe,
    visible,
    focus,
    show,
    loadPayload,
    leave,
    undoLeave,
    keep,
    readWithModel,
    select,
    setDraft,
    rewrite,
    restoreDraft,
    send,
    openInApp,
    loadStars,
    loadCatalog,
    expandStar,
    askClaude,
    hideStar,
    showService,
    hideConstellation,
    openLink,
    loadSilence,
    switchSilence,
    loadUpdate,
    installUpdate,
    saveSettings,
    testNotification,
    finishWelcome,
    askAccess,
    openAccount,
    connectAccount,
    disconnectAccount,
    githubSignIn,
    cancelSignIn,
    dismissError: (at) => store.set((s) => ({ errors: s.errors.filter((e) => e.at !== at) })),
    dismissNotice: () => store.set({ notice: null }),
    dismissUndo: () => store.set({ undo: null }),
    close: () => store.set({ selected: null }),
  };
}

export function appName(channel) {
  return (
    { Messaggi: 'Messaggi', WhatsApp: 'WhatsApp', Gruppo: 'WhatsApp', Email: 'Mail', Chiamate: 'Telefono' }[
      channel
    ] || channel
  );
}
