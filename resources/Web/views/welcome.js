// The welcome: where Orlea reads from, the tides, the silence and who reads the messages, each
// with its switch, and the step into the scene.

import { WELCOME } from '../lib/texts.js';
import { html, Icon, Switch } from './ui.js';

// [setting, where it reads, the channel it counts as]; the names are the catalogue's.
const SOURCES = [
  ['messaggi', '~/Library/Messages/chat.db', 'Messaggi'],
  ['whatsapp', '~/Library/Group Containers/group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite', 'WhatsApp'],
  ['email', '~/Library/Mail/V*/MailData/Envelope Index', 'Email'],
  ['chiamate', '~/Library/Application Support/CallHistoryDB/CallHistory.storedata', 'Chiamate'],
].map(([key, path, channel]) => [key, WELCOME.sources[key], path, channel]);

// What was found of a store of this list, from the stores Orlea looked for; null when not known.
function foundOf(sources, key) {
  const store = (sources?.fonti || []).find((f) => f.interruttori[0] === key);
  if (!store) return null;
  if (!store.trovata) return WELCOME.notFound;
  if (store.stato !== 'letta' && store.stato !== 'spenta') return WELCOME.notReadable(store.testo);
  return null;
}

export function Welcome({ s, scene }) {
  const st = s.settings;
  const lette = s.payload?.lette || {};
  const set = (key, value) => scene.saveSettings({ [key]: value });
  return html`<section class="vista-piena benvenuto" aria-labelledby="titolo-benvenuto">
    <div class="benvenuto-testa">
      <span class="marchio-segno grande" aria-hidden="true"><${Icon} name="shell" size=${34} /></span>
      <div>
        <h1 id="titolo-benvenuto" class="titolo-grande">${WELCOME.hello}</h1>
        <p class="sottotitolo">${WELCOME.intro}</p>
      </div>
    </div>
    <div class="benvenuto-griglia">
      <div class="scheda">
        <h2 class="scheda-titolo">${WELCOME.whereTitle}</h2>
        <ul class="fonti" role="list">
          ${SOURCES.map(
            ([key, name, path, channel]) => html`<li key=${key}>
              <div>
                <strong>${name}</strong>
                ${lette[channel] !== undefined
                  ? html` <span class="tenue">· ${lette[channel] === 1 ? WELCOME.oneUnread : WELCOME.unread(lette[channel])}</span>`
                  : null}
                <code class="percorso">${path}</code>
                ${foundOf(s.sources, key) ? html`<span class="rifiuto">${foundOf(s.sources, key)}</span>` : null}
              </div>
              ${st ? html`<${Switch} checked=${st[key] === true} label=${WELCOME.read(name)} onChange=${(v) => set(key, v)} />` : null}
            </li>`,
          )}
        </ul>
        ${s.payload?.accesso === false
          ? html`<p class="rifiuto">${WELCOME.noAccess}
              <button type="button" class="piccolo" onClick=${() => scene.askAccess()}>${WELCOME.openSettings}</button></p>`
          : null}
      </div>
      <div class="scheda">
        <h2 class="scheda-titolo">${WELCOME.tidesTitle}</h2>
        <p class="tenue">${WELCOME.tidesText}</p>
        ${st
          ? html`<div class="campo campo-riga"><span>${WELCOME.morningAt(st.oraMattino)}</span>
              <${Switch} checked=${st.mattino} label=${WELCOME.morningTide} onChange=${(v) => set('mattino', v)} /></div>
            <div class="campo campo-riga"><span>${WELCOME.eveningAt(st.oraSera)}</span>
              <${Switch} checked=${st.sera} label=${WELCOME.eveningTide} onChange=${(v) => set('sera', v)} /></div>`
          : null}
      </div>
      <div class="scheda">
        <h2 class="scheda-titolo">${WELCOME.silenceTitle}</h2>
        <p class="tenue">${WELCOME.silenceText}</p>
        ${st
          ? html`<div class="campo campo-riga"><span>${WELCOME.silence}</span>
              <${Switch} checked=${st.silenzio} label=${WELCOME.silence} onChange=${(v) => set('silenzio', v)} /></div>`
          : null}
      </div>
      <div class="scheda">
        <h2 class="scheda-titolo">${WELCOME.whoTitle}</h2>
        <p class="tenue">${WELCOME.whoText}</p>
        ${st
          ? html`<div class="scelte-motore" role="radiogroup" aria-label=${WELCOME.who}>
              ${[
                ['apple', WELCOME.localModel, st.apple],
                ['claude', WELCOME.claudeCode, st.claudeCode],
              ].map(
                ([v, label, ok]) => html`<label class="scelta">
                  <input type="radio" name="motore" value=${v} checked=${st.motore === v} onChange=${() => set('motore', v)} />
                  <span>${label}</span>
                  <span class=${ok ? 'pronto' : 'assente'}>${ok ? WELCOME.ready : WELCOME.unavailable}</span>
                </label>`,
              )}
            </div>`
          : null}
      </div>
    </div>
    <div class="benvenuto-piede">
      <button type="button" class="bottone primario grande" onClick=${() => scene.finishWelcome()}>${WELCOME.start}</button>
    </div>
  </section>`;
}
