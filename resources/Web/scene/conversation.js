// A conversation's actions: opening it with its draft, rewriting the draft with an intent and
// taking the last version back, sending the answer, opening the conversation in its app.

import { CHANNELS, CONVERSATION } from '../lib/texts.js';

export function conversationActions({ store, api, call, notice, scene }) {
  const rowOf = (key) => scene.rows().find((r) => r.key === key);
  const setSent = (key, value) => store.set((s) => ({ sent: { ...s.sent, [key]: value } }));

  function select(key) {
    store.set((s) => {
      const row = rowOf(key);
      const drafts = { ...s.drafts };
      if (row && drafts[key] === undefined) drafts[key] = row.bozza || '';
      return { selected: key, drafts, view: 'scena' };
    });
    learnWhatCanBeDone(key);
  }

  // Whether the conversation opens here and whether a reply can leave from here, asked before
  // the user writes: nobody is told "opened" or "sent" for what did not happen.
  async function learnWhatCanBeDone(key) {
    const row = rowOf(key);
    if (!row || store.get().here[key]) return;
    const r = await api('conversazione', { canale: row.canale, handle: row.handle, link: row.link });
    if (r.ok) store.set((s) => ({ here: { ...s.here, [key]: r.data } }));
  }

  async function copyText(key) {
    const row = rowOf(key);
    if (!row) return;
    const text = store.get().drafts[key] || row.testo;
    const r = await api('copia', { testo: text }, { post: true });
    setSent(key, r.ok && r.data.ok ? { kind: 'ok', text: CONVERSATION.copied } : { kind: 'errore', text: r.error || r.data?.errore });
  }

  const setDraft = (key, text) => store.set((s) => ({ drafts: { ...s.drafts, [key]: text } }));

  async function rewrite(key, intent) {
    const row = rowOf(key);
    if (!row) return;
    const before = store.get().drafts[key] ?? '';
    const r = await call(
      `riscrivi:${key}`,
      'riscrivi',
      { originale: row.testo, chi: row.chi, canale: row.canale, bozza: before, intento: intent },
      { post: true },
    );
    if (r.ok && typeof r.data.testo === 'string') {
      store.set((s) => ({
        drafts: { ...s.drafts, [key]: r.data.testo },
        previousDrafts: { ...s.previousDrafts, [key]: before },
      }));
    } else {
      setSent(key, { kind: 'errore', text: r.error || CONVERSATION.agentSilent });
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

  async function send(key) {
    const row = rowOf(key);
    if (!row) return;
    const testo = store.get().drafts[key] ?? '';
    const r = await call(
      `invia:${key}`,
      'invia',
      { canale: row.canale, handle: row.handle, link: row.link, testo, key },
      { post: true },
    );
    if (!r.ok) {
      setSent(key, { kind: 'errore', text: r.error });
      return;
    }
    const where = r.data.dove ? CONVERSATION.sentWith(r.data.dove) : CONVERSATION.sent;
    if (typeof r.data.nota === 'string' && r.data.nota) {
      // Without a place, nothing was sent: the note alone says what is left to do.
      setSent(key, { kind: 'nota', text: r.data.dove ? `${where} ${r.data.nota}` : r.data.nota });
    } else {
      // Orlea counts the conversation as answered: it leaves the tide, and the line stays in view.
      setSent(key, { kind: 'ok', text: where });
      store.set((s) => ({ left: new Set([...s.left, key]), selected: null }));
      notice(CONVERSATION.answered(row.chi, r.data.dove));
    }
  }

  async function openInApp(key) {
    const row = rowOf(key);
    if (!row) return;
    if (!store.get().here[key]) await learnWhatCanBeDone(key);
    const here = store.get().here[key];
    // Nothing here takes the address, or it could not be asked: say so, and leave the copy to
    // the user.
    if (!here || !here.apre) {
      setSent(key, { kind: 'nota', text: here ? here.apertura : CONVERSATION.cannotTell });
      return;
    }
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
    if (r.ok) setSent(key, { kind: 'ok', text: here.apertura });
  }

  return {
    select,
    setDraft,
    rewrite,
    restoreDraft,
    send,
    openInApp,
    copyText,
    learnWhatCanBeDone,
    close: () => store.set({ selected: null }),
  };
}

// Signal's groups share the channel "Gruppo" with WhatsApp's; their link is Signal's address.
export function appName(channel, link = '') {
  if (channel === 'Gruppo' && link === 'sgnl://') return CHANNELS.app.Signal;
  return CHANNELS.app[channel] || channel;
}
