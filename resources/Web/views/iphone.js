// The iPhone's backup among the sources: where Orlea looked and what it found, how old it is,
// the folder that holds the backups, the password of an encrypted one, and a new backup now.

import { IPHONE } from '../lib/texts.js';
import { html, Spinner, useState } from './ui.js';

export function IPhoneBackup({ s, scene }) {
  const st = s.iphone;
  const [folder, setFolder] = useState(null);
  const [password, setPassword] = useState('');
  if (!st) return null;
  const busy = Boolean(s.busy.iphone);
  const shown = folder ?? st.cartellaScelta;
  const locked = st.trovato && st.cifrato && !st.aperto;
  const open = () => {
    scene.iphone('password', { password });
    setPassword('');
  };
  return html`<fieldset class="scheda" aria-labelledby="titolo-iphone">
    <legend id="titolo-iphone">${IPHONE.title}</legend>
    <p>${st.trovato ? IPHONE.found(st.cartella, st.quando) : IPHONE.none(st.cercatoIn)}</p>
    ${st.trovato && st.cifrato ? html`<p class="tenue">${st.aperto ? IPHONE.opened : IPHONE.locked}</p>` : null}
    ${st.righe.length ? html`<ul class="tenue">${st.righe.map((r) => html`<li>${r}</li>`)}</ul>` : null}
    <div class="campo">
      <label for="campo-iphone-cartella">${IPHONE.folder}</label>
      <input id="campo-iphone-cartella" type="text" value=${shown} placeholder=${IPHONE.folderHint}
        onInput=${(e) => setFolder(e.currentTarget.value)} />
      <button type="button" class="piccolo" disabled=${busy}
        onClick=${() => scene.iphone('cartella', { cartella: shown })}>${IPHONE.useFolder}</button>
    </div>
    ${locked
      ? html`<div class="campo">
          <label for="campo-iphone-password">${IPHONE.password}</label>
          <input id="campo-iphone-password" type="password" autocomplete="off" value=${password}
            onInput=${(e) => setPassword(e.currentTarget.value)}
            onKeyDown=${(e) => e.key === 'Enter' && password && open()} />
          <button type="button" class="piccolo" disabled=${busy || !password} onClick=${open}>${IPHONE.open}</button>
        </div>`
      : null}
    ${st.strumento
      ? html`<button type="button" class="bottone" disabled=${busy || !st.telefono} onClick=${() => scene.iphone('backup')}>
            ${busy ? html`<${Spinner} label=${IPHONE.backingUp} />` : IPHONE.backupNow}
          </button>
          ${st.telefono ? null : html`<p class="tenue">${IPHONE.noPhone}</p>`}`
      : html`<p class="tenue">${IPHONE.noTool}</p>`}
    ${st.uscita?.length ? html`<pre class="tenue">${st.uscita.join('\n')}</pre>` : null}
  </fieldset>`;
}
