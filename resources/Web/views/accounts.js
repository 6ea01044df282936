// The accounts: the services that can be connected with a token, the steps to make one, and
// GitHub's sign-in with a code. Tokens leave the page only in a POST body.

import { ACCOUNTS } from '../lib/texts.js';
import { html, Icon, Spinner, useEffect, useState } from './ui.js';

export function Accounts({ s, scene }) {
  const list = (s.catalog || []).filter((x) => x.collegabile);
  const open = s.account;
  return html`<section class="vista-piena account" aria-labelledby="titolo-account">
    <h1 id="titolo-account" class="titolo-sezione">${ACCOUNTS.title}</h1>
    <p class="sottotitolo">${ACCOUNTS.intro}</p>
    ${!s.catalog ? html`<${Spinner} label=${ACCOUNTS.reading} />` : null}
    <div class="account-griglia">
      <ul class="account-elenco" role="list">
        ${list.map(
          (x) => html`<li key=${x.id}>
            <button type="button" class="account-voce" aria-expanded=${open?.id === x.id ? 'true' : 'false'}
              onClick=${() => scene.openAccount(x.id)}>
              <span>${x.nome}</span>
              ${x.account
                ? html`<span class="collegato"><${Icon} name="check" size=${14} /> ${ACCOUNTS.connected}</span>`
                : html`<span class="tenue">${ACCOUNTS.notConnected}</span>`}
            </button>
          </li>`,
        )}
      </ul>
      ${open ? html`<${AccountPanel} a=${open} s=${s} scene=${scene} />` : html`<p class="tenue account-vuoto">${ACCOUNTS.choose}</p>`}
    </div>
  </section>`;
}

function AccountPanel({ a, s, scene }) {
  const [token, setToken] = useState('');
  useEffect(() => setToken(''), [a.id, a.collegato]);
  if (a.loading) return html`<div class="scheda"><${Spinner} label=${ACCOUNTS.oneMoment} /></div>`;
  if (a.collegabile === false) return html`<div class="scheda"><p>${ACCOUNTS.noToken}</p></div>`;
  const name = (s.catalog || []).find((x) => x.id === a.id)?.nome || a.id;
  const working = s.busy[`account:${a.id}`];
  return html`<div class="scheda account-pannello">
    <h2 class="scheda-titolo">${name}</h2>
    ${a.collegato
      ? html`<p><${Icon} name="check" size=${16} /> ${ACCOUNTS.connectedText}</p>
          <button type="button" class="bottone" disabled=${working} onClick=${() => scene.disconnectAccount(a.id)}>
            ${working ? html`<${Spinner} label=${ACCOUNTS.disconnecting} />` : ACCOUNTS.disconnect}
          </button>`
      : html`
          ${a.unclic ? html`<${GitHubDevice} s=${s} scene=${scene} />` : null}
          <p class="tenue">${ACCOUNTS.needs(a.token, a.consiglio)}</p>
          <ol class="passi">
            ${(a.passi || []).map((p) => html`<li>${p}</li>`)}
          </ol>
          ${a.dove
            ? html`<button type="button" class="piccolo" onClick=${() => scene.openLink(a.dove)}>
                <${Icon} name="open" size=${14} /> ${ACCOUNTS.tokensPage}
              </button>`
            : null}
          <form class="token" onSubmit=${(e) => {
            e.preventDefault();
            scene.connectAccount(a.id, token.trim());
          }}>
            <label for="token" class="etichetta">${ACCOUNTS.token}</label>
            <input id="token" type="password" autocomplete="off" spellcheck="false" value=${token}
              onInput=${(e) => setToken(e.currentTarget.value)} />
            <button type="submit" class="bottone primario" disabled=${working || !token.trim()}>
              ${working ? html`<${Spinner} label=${ACCOUNTS.checking} />` : ACCOUNTS.connect}
            </button>
          </form>`}
    ${a.errore ? html`<p class="esito esito-errore" role="alert">${a.errore}</p>` : null}
  </div>`;
}

function GitHubDevice({ s, scene }) {
  const d = s.device;
  if (!d) {
    return html`<div class="dispositivo">
      <button type="button" class="bottone primario" onClick=${() => scene.githubSignIn()}>${ACCOUNTS.githubSignIn}</button>
      <p class="tenue">${ACCOUNTS.githubHint}</p>
    </div>`;
  }
  if (d.stato === 'avvio') return html`<div class="dispositivo"><${Spinner} label=${ACCOUNTS.askingCode} /></div>`;
  if (d.stato === 'fatto') return html`<div class="dispositivo"><p class="esito esito-ok">${ACCOUNTS.githubConnected}</p></div>`;
  if (d.stato === 'errore') {
    return html`<div class="dispositivo">
      <p class="esito esito-errore" role="alert">${d.errore}</p>
      <button type="button" class="bottone" onClick=${() => scene.githubSignIn()}>${ACCOUNTS.startAgain}</button>
    </div>`;
  }
  return html`<div class="dispositivo">
    <p>${ACCOUNTS.writeCode}</p>
    <p class="codice" aria-live="polite">${d.codice}</p>
    <p><${Spinner} label=${ACCOUNTS.waitingConfirm} /></p>
    <div class="riga-bottoni">
      ${d.dove ? html`<button type="button" class="piccolo" onClick=${() => scene.openLink(d.dove)}>${ACCOUNTS.reopen}</button>` : null}
      <button type="button" class="piccolo quieto" onClick=${() => scene.cancelSignIn()}>${ACCOUNTS.cancel}</button>
    </div>
  </div>`;
}
