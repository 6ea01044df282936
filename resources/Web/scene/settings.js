// The settings' actions: the settings read and saved (a value Orlea did not take becomes a
// sentence beside its field), the silence, the update, the test notification, the welcome and
// the request for access to the sources.

import { refusals } from '../lib/settings.js';
import { IPHONE, SETTINGS } from '../lib/texts.js';

// The settings that change what the tide holds: the sources read, the important people and
// whether a model can read.
const SCAN_KEYS = ['messaggi', 'whatsapp', 'gruppi', 'email', 'chiamate', 'vip', 'motore'];

export function settingsActions({ store, api, call, notice, scene }) {
  async function loadSettings() {
    const r = await api('settings');
    if (r.ok) store.set({ settings: r.data });
    const more = await api('estensioni');
    if (more.ok) store.set({ extensions: more.data });
    return r;
  }

  // A switch beyond the settings (a store of another platform), saved through its own route.
  async function saveExtension(key, on) {
    const r = await call('estensioni', 'estensioni', { body: JSON.stringify({ [key]: on }) }, { post: true });
    if (r.ok) {
      store.set({ extensions: r.data });
      scene.loadPayload(false);
      scene.loadSources();
    }
    return r;
  }

  async function saveSettings(body) {
    const r = await call('settings', 'settings', { body: JSON.stringify(body) }, { post: true });
    // A field's sentence lasts until that field is sent again.
    if (r.ok) {
      store.set((s) => ({
        settings: r.data,
        refused: [...s.refused.filter((x) => !(x.key in body)), ...refusals(body, r.data)],
      }));
      // A fresh scan shows the change instead of the last one.
      if (SCAN_KEYS.some((k) => k in body)) {
        scene.loadPayload(false);
        scene.loadSources();
      }
    }
    return r;
  }

  async function loadSources() {
    const r = await call('fonti', 'fonti');
    if (r.ok) store.set({ sources: r.data });
    return r;
  }

  // Without a body, what is stored; with one, the change, answered with what was kept: a value
  // not kept becomes a sentence beside its field.
  async function loadExtensions(body) {
    const r = body
      ? await call('estensioni', 'estensioni', { body: JSON.stringify(body) }, { post: true })
      : await call('estensioni', 'estensioni');
    if (!r.ok) return r;
    const refused = [];
    for (const [key, value] of Object.entries(body || {})) {
      if (value === '' || r.data[key] === value) continue;
      refused.push({
        key,
        text: key === 'modelloLocale' ? SETTINGS.notLoopback(value) : SETTINGS.nameNotTaken,
      });
    }
    store.set((s) => ({
      extensions: r.data,
      refused: [...s.refused.filter((x) => !(x.key in (body || {}))), ...refused],
    }));
    if (body) {
      scene.loadSettings();
      scene.loadPayload(false);
    }
    return r;
  }

  async function loadSilence(azione) {
    const r = await call('silenzio', 'silenzio', azione ? { azione } : {});
    if (r.ok) {
      store.set({ silence: r.data });
      // The desktop found, whose Do Not Disturb the silence switches.
      const d = await call('desktop', 'desktop');
      if (d.ok) store.set({ desktop: d.data });
      if (azione === 'prepara') {
        notice(SETTINGS.shortcutsPrepared(r.data.file ?? 0));
      }
    }
  }

  async function switchSilence(on) {
    await saveSettings({ silenzio: on });
    await loadSilence('applica');
  }

  async function loadUpdate(check) {
    const r = await call('aggiornamento', 'aggiornamento', check ? { controlla: '1' } : {});
    if (r.ok) store.set({ update: r.data });
  }

  async function installUpdate() {
    const r = await call('aggiorna', 'aggiorna');
    if (r.ok) notice(SETTINGS.updateInstalled);
  }

  async function testNotification() {
    const r = await call('prova', 'prova');
    if (r.ok) notice(SETTINGS.testDelivered(r.data.dove));
  }

  async function finishWelcome() {
    await saveSettings({ benvenuto: true });
    store.set({ view: 'scena', welcomeAsked: false });
  }

  const askAccess = () => api('accesso');

  // The iPhone's backup: its state, or one of its actions ("cartella", "password", "backup").
  async function iphone(azione, params = {}) {
    const r = await call('iphone', 'iphone', { ...(azione ? { azione } : {}), ...params }, { post: true });
    if (r.ok) store.set({ iphone: r.data });
    if (r.ok && azione === 'backup') notice(IPHONE.backupDone);
    return r;
  }

  return {
    loadSettings,
    saveSettings,
    saveExtension,
    loadSources,
    loadExtensions,
    loadSilence,
    switchSilence,
    loadUpdate,
    installUpdate,
    testNotification,
    finishWelcome,
    askAccess,
    iphone,
  };
}
