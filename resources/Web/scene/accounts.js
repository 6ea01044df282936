// The accounts' actions: an account opened, connected with a token or disconnected, and the
// sign-in to GitHub with a device code; each change lights the stars again.

import { ACCOUNTS } from '../lib/texts.js';

export function accountActions({ store, api, call, notice, scene }) {
  async function openAccount(id) {
    store.set({ account: { id, loading: true } });
    const r = await api('account', { id });
    store.set({ account: r.ok ? { id, ...r.data } : { id, errore: r.error } });
  }

  // The catalogue and the account as they are now, then the stars they light.
  async function changed(id) {
    await Promise.all([scene.loadCatalog(), openAccount(id)]);
    scene.loadStars(true);
  }

  async function connectAccount(id, token) {
    const r = await call(`account:${id}`, 'account', { id, azione: 'collega', token }, { post: true });
    if (r.ok) {
      notice(ACCOUNTS.accountConnected);
      await changed(id);
    } else {
      store.set((s) => ({ account: { ...s.account, errore: r.error } }));
    }
  }

  async function disconnectAccount(id) {
    const r = await call(`account:${id}`, 'account', { id, azione: 'scollega' }, { post: true });
    if (r.ok) {
      notice(ACCOUNTS.accountDisconnected);
      await changed(id);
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
        await changed('github');
        return;
      }
      if (!r.ok || r.data.attesa !== true) {
        const errore = r.error || ACCOUNTS.githubSilent;
        store.set((s) => ({ device: { ...s.device, stato: 'errore', errore } }));
        return;
      }
    }
  }

  function cancelSignIn() {
    deviceRun++;
    store.set({ device: null });
  }

  return { openAccount, connectAccount, disconnectAccount, githubSignIn, cancelSignIn };
}
