// The accounts: the services that can be connected with a token, the steps to make one, and
// GitHub's sign-in with a code. Tokens leave the page only in a POST body.

import { html, Icon, Spinner, useEffect, useState } from './ui.js';

export function Accounts({ s, scene }) {
  const list = (s.catalog || []).filter((x) => x.collegabile);
  const open = s.account;
  return html`<section class="vista-piena account" aria-labelledby="titolo-account">
    <h1 id="titolo-account" class="titolo-sezione">Account</h1>
    <p class="sottotitolo">
      Con un token di sola lettura una stella racconta i tuoi progetti, non solo il servizio. I token restano nel portachiavi.
    </p>
    ${!s.catalog ? html`<${Spinner} label="leggo gli account" />` : null}
    <div class="account-griglia">
      <ul class="account-elenco" role="list">
        ${list.map(
          (x) => html`<li key=${x.id}>
            <button type="button" class="account-voce" aria-expanded=${open?.id === x.id ? 'true' : 'false'}
              onClick=${() => scene.openAccount(x.id)}>
              <span>${x.nome}</span>
              ${x.account
                ? html`<span class="collegato"><${Icon} name="check" size=${14} /> collegato</span>`
                : html`<span class="tenue">non collegato</span>`}
            </button>
          </li>`,
        )}
      </ul>
      ${open ? html`<${AccountPanel} a=${open} s=${s} scene=${scene} />` : html`<p class="tenue account-vuoto">Scegli un servizio per collegarlo.</p>`}
    </div>
  </section>`;
}

function AccountPanel({ a, s, scene }) {
  const [token, setToken] = useState('');
  useEffect(() => setToken(''), [a.id, a.collegato]);
  if (a.loading) return html`<div class="scheda"><${Spinner} label="un attimo" /></div>`;
  if (a.collegabile === false) return html`<div class="scheda"><p>Questo servizio non si collega con un token.</p></div>`;
  const name = (s.catalog || []).find((x) => x.id === a.id)?.nome || a.id;
  const working = s.busy[`account:${a.id}`];
  return html`<div class="scheda account-pannello">
    <h2 class="scheda-titolo">${name}</h2>
    ${a.collegato
      ? html`<p><${Icon} name="check" size=${16} /> Collegato. La sua stella mostra i tuoi progetti.</p>
          <button type="button" class="bottone" disabled=${working} onClick=${() => scene.disconnectAccount(a.id)}>
            ${working ? html`<${Spinner} label="scollego" />` : 'Scollega'}
          </button>`
      : html`
          ${a.unclic ? html`<${GitHubDevice} s=${s} scene=${scene} />` : null}
          <p class="tenue">Serve un «${a.token}». ${a.consiglio}</p>
          <ol class="passi">
            ${(a.passi || []).map((p) => html`<li>${p}</li>`)}
          </ol>
          ${a.dove
            ? html`<button type="button" class="piccolo" onClick=${() => scene.openLink(a.dove)}>
                <${Icon} name="open" size=${14} /> apri la pagina dei token
              </button>`
            : null}
          <form class="token" onSubmit=${(e) => {
            e.preventDefault();
            scene.connectAccount(a.id, token.trim());
          }}>
            <label for="token" class="etichetta">Il token</label>
            <input id="token" type="password" autocomplete="off" spellcheck="false" value=${token}
              onInput=${(e) => setToken(e.currentTarget.value)} />
            <button type="submit" class="bottone primario" disabled=${working || !token.trim()}>
              ${working ? html`<${Spinner} label="controllo" />` : 'Collega'}
            </button>
          </form>`}
    ${a.errore ? html`<p class="esito esito-errore" role="alert">${a.errore}</p>` : null}
  </div>`;
}

function GitHubDevice({ s, scene }) {
  const d = s.device;
  if (!d) {
    return html`<div class="dispositivo">
      <button type="button" class="bottone primario" onClick=${() => scene.githubSignIn()}>Accedi con GitHub</button>
      <p class="tenue">Ti do un codice da scrivere su GitHub: nessun token da copiare.</p>
    </div>`;
  }
  if (d.stato === 'avvio') return html`<div class="dispositivo"><${Spinner} label="chiedo un codice a GitHub" /></div>`;
  if (d.stato === 'fatto') return html`<div class="dispositivo"><p class="esito esito-ok">GitHub è collegato.</p></div>`;
  if (d.stato === 'errore') {
    return html`<div class="dispositivo">
      <p class="esito esito-errore" role="alert">${d.errore}</p>
      <button type="button" class="bottone" onClick=${() => scene.githubSignIn()}>Ricomincia</button>
    </div>`;
  }
  return html`<div class="dispositivo">
    <p>Scrivi questo codice nella pagina di GitHub (è già negli appunti):</p>
    <p class="codice" aria-live="polite">${d.codice}</p>
    <p><${Spinner} label="aspetto che tu confermi su GitHub" /></p>
    <div class="riga-bottoni">
      ${d.dove ? html`<button type="button" class="piccolo" onClick=${() => scene.openLink(d.dove)}>riapri la pagina</button>` : null}
      <button type="button" class="piccolo quieto" onClick=${() => scene.cancelSignIn()}>annulla</button>
    </div>
  </div>`;
}
