// The sky's actions: the stars, their constellations, their history and the catalogue of
// services read; a star opened, asked about in Claude, hidden; a service shown or hidden; a
// constellation hidden; a star's link opened.

import { SKY } from '../lib/texts.js';

export function skyActions({ store, api, call, succeeded, scene }) {
  async function loadStars(force) {
    const r = await call('stelle', 'stelle', force ? { force: '1' } : {});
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
    const r = await call(`claude:${id}`, 'claude', { id });
    let text = r.error;
    if (r.ok) {
      const project = r.data.progetto ? SKY.inProject(r.data.progetto) : '';
      text = r.data.dove === 'terminale' ? SKY.claudeInTerminal(project) : SKY.summaryCopied(project);
    }
    store.set((s) => ({ starNotes: { ...s.starNotes, [id]: { ok: r.ok, text } } }));
  }

  // The star lists are changed from the stored settings: never from lists the page has not read.
  async function currentSettings() {
    return store.get().settings || (await scene.loadSettings()).data;
  }

  async function hideStar(id) {
    const settings = await currentSettings();
    if (!settings) return;
    const hidden = [...new Set([...(settings.stelleNascoste || []), id])];
    store.set((st) => ({ stars: (st.stars || []).filter((x) => x.id !== id), expandedStar: null }));
    await scene.saveSettings({ stelleNascoste: hidden });
  }

  async function showService(id, on) {
    const s = await currentSettings();
    if (!s) return;
    const hidden = (s.stelleNascoste || []).filter((x) => x !== id);
    const added = (s.stelleAggiunte || []).filter((x) => x !== id);
    const body = on
      ? { stelleNascoste: hidden, stelleAggiunte: [...added, id] }
      : { stelleNascoste: [...hidden, id], stelleAggiunte: added };
    await scene.saveSettings(body);
    await Promise.all([loadCatalog(), loadStars(true)]);
  }

  async function hideConstellation(name, on) {
    await loadConstellations({ nascondi: name, on: on ? '1' : '0' });
  }

  const openLink = (url) => url && api('apri', { url });

  // The sky's own choices: the followed stars, the added pages, the alert rules.
  async function loadSky() {
    const r = await api('cielo');
    if (r.data && Array.isArray(r.data.seguite)) store.set({ sky: r.data });
  }

  async function skyAction(name, params, noteId, options) {
    const r = await call(name, 'cielo', params, options);
    if (r.data && Array.isArray(r.data.seguite)) store.set({ sky: r.data });
    const text = r.ok ? r.data.esito : r.error;
    if (noteId) store.set((s) => ({ starNotes: { ...s.starNotes, [noteId]: { ok: r.ok, text } } }));
    return { ok: r.ok, text };
  }

  const saveSkyRules = (rules) =>
    skyAction('regole', { body: JSON.stringify(rules) }, null, { post: true });

  const followStar = (id, on) => skyAction(`segui:${id}`, { segui: id, on: on ? '1' : '0' }, id);

  async function addPage(address) {
    const done = await skyAction('pagina', { aggiungi: address });
    if (done.ok) loadStars(true);
    return done;
  }

  async function removePage(id) {
    const done = await skyAction(`togli:${id}`, { togli: id });
    if (done.ok) loadStars(true);
    return done;
  }

  return {
    loadStars,
    loadConstellations,
    loadHistory,
    loadCatalog,
    expandStar,
    askClaude,
    hideStar,
    showService,
    hideConstellation,
    openLink,
    loadSky,
    saveSkyRules,
    followStar,
    addPage,
    removePage,
  };
}
