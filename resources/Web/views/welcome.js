// The welcome: where Orlea reads from, the tides, the silence and who reads the messages, each
// with its switch, and the step into the scene.

import { html, Icon, Switch } from './ui.js';

const SOURCES = [
  ['messaggi', 'Messaggi', '~/Library/Messages/chat.db', 'Messaggi'],
  ['whatsapp', 'WhatsApp', '~/Library/Group Containers/group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite', 'WhatsApp'],
  ['email', 'Mail', '~/Library/Mail/V*/MailData/Envelope Index', 'Email'],
  ['chiamate', 'Chiamate perse', '~/Library/Application Support/CallHistoryDB/CallHistory.storedata', 'Chiamate'],
];

export function Welcome({ s, scene }) {
  const st = s.settings;
  const lette = s.payload?.lette || {};
  const set = (key, value) => scene.saveSettings({ [key]: value });
  return html`<section class="vista-piena benvenuto" aria-labelledby="titolo-benvenuto">
    <div class="benvenuto-testa">
      <span class="marchio-segno grande" aria-hidden="true"><${Icon} name="shell" size=${34} /></span>
      <div>
        <h1 id="titolo-benvenuto" class="titolo-grande">Ciao, sono Orlea.</h1>
        <p class="sottotitolo">
          Leggo le tue app di messaggi, trovo chi aspetta una risposta e te lo porto due volte al giorno, con la marea.
          Non scrivo mai nei loro database.
        </p>
      </div>
    </div>
    <div class="benvenuto-griglia">
      <div class="scheda">
        <h2 class="scheda-titolo">Dove leggo</h2>
        <ul class="fonti" role="list">
          ${SOURCES.map(
            ([key, name, path, channel]) => html`<li key=${key}>
              <div>
                <strong>${name}</strong>
                ${lette[channel] !== undefined
                  ? html` <span class="tenue">· ${lette[channel] === 1 ? '1 conversazione non letta' : `${lette[channel]} conversazioni non lette`}</span>`
                  : null}
                <code class="percorso">${path}</code>
              </div>
              ${st ? html`<${Switch} checked=${st[key] === true} label=${`Leggi ${name}`} onChange=${(v) => set(key, v)} />` : null}
            </li>`,
          )}
        </ul>
        ${s.payload?.accesso === false
          ? html`<p class="rifiuto">Mi manca l'accesso completo al disco.
              <button type="button" class="piccolo" onClick=${() => scene.askAccess()}>apri le impostazioni</button></p>`
          : null}
      </div>
      <div class="scheda">
        <h2 class="scheda-titolo">Le maree</h2>
        <p class="tenue">Un solo riassunto per volta, al mattino e alla sera. Un'onda, un messaggio urgente, arriva subito.</p>
        ${st
          ? html`<div class="campo campo-riga"><span>Mattino, alle ${st.oraMattino}</span>
              <${Switch} checked=${st.mattino} label="Marea del mattino" onChange=${(v) => set('mattino', v)} /></div>
            <div class="campo campo-riga"><span>Sera, alle ${st.oraSera}</span>
              <${Switch} checked=${st.sera} label="Marea della sera" onChange=${(v) => set('sera', v)} /></div>`
          : null}
      </div>
      <div class="scheda">
        <h2 class="scheda-titolo">Il silenzio</h2>
        <p class="tenue">Tra le due maree tengo acceso Non disturbare: i messaggi aspettano il riassunto invece di interromperti.</p>
        ${st
          ? html`<div class="campo campo-riga"><span>Silenzio tra le maree</span>
              <${Switch} checked=${st.silenzio} label="Silenzio tra le maree" onChange=${(v) => set('silenzio', v)} /></div>`
          : null}
      </div>
      <div class="scheda">
        <h2 class="scheda-titolo">Chi legge</h2>
        <p class="tenue">Un modello legge ogni messaggio che aspetta: cosa chiede, se è urgente, e prepara una bozza.</p>
        ${st
          ? html`<div class="scelte-motore" role="radiogroup" aria-label="Chi legge i messaggi">
              ${[
                ['apple', 'Il modello locale', st.apple],
                ['claude', 'Claude Code', st.claudeCode],
              ].map(
                ([v, label, ok]) => html`<label class="scelta">
                  <input type="radio" name="motore" value=${v} checked=${st.motore === v} onChange=${() => set('motore', v)} />
                  <span>${label}</span>
                  <span class=${ok ? 'pronto' : 'assente'}>${ok ? 'pronto' : 'non disponibile'}</span>
                </label>`,
              )}
            </div>`
          : null}
      </div>
    </div>
    <div class="benvenuto-piede">
      <button type="button" class="bottone primario grande" onClick=${() => scene.finishWelcome()}>Cominciamo</button>
    </div>
  </section>`;
}
