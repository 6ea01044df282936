// One conversation beside the list: the whole excerpt, the model's reading, the draft, and
// rewriting, sending and opening it in its application.

import { age } from '../lib/format.js';
import { CONVERSATION } from '../lib/texts.js';
import { appName } from '../scene/conversation.js';
import { CHANNEL_LABEL, html, Icon, Spinner, useEffect, useRef, useState } from './ui.js';

// How long the conversation has waited, in the scene's own words (minutes under an hour).
function waited(r) {
  const text = Number.isFinite(r.ore) ? age(r.ore) : r.eta;
  return text.startsWith('da ') ? text : CONVERSATION.since(text);
}

export function Conversation({ r, s, scene }) {
  const [intent, setIntent] = useState('');
  const heading = useRef(null);
  useEffect(() => {
    heading.current?.focus();
    setIntent('');
  }, [r.key]);
  const draft = s.drafts[r.key] ?? r.bozza ?? '';
  const rewriting = s.busy[`riscrivi:${r.key}`];
  const sending = s.busy[`invia:${r.key}`];
  const result = s.sent[r.key];
  const here = s.here[r.key];
  const canSend = r.canale !== 'Chiamate';
  // A reply that cannot leave from here is said before it is written.
  const sendsHere = !here || here.invia;
  const wave = typeof r.onda === 'string' && r.onda.trim() !== '';
  return html`<section class="conversazione" aria-labelledby="titolo-conversazione">
    <div class="conversazione-testa">
      <div>
        <h2 id="titolo-conversazione" class="conversazione-chi" tabindex="-1" ref=${heading}>${r.chi}</h2>
        <p class="tenue">
          ${CHANNEL_LABEL[r.canale] || r.canale} · ${CONVERSATION.waits(waited(r))}${r.handle ? html` · <span class="handle">${r.handle}</span>` : null}
        </p>
      </div>
      <button type="button" class="icona-bottone" onClick=${() => scene.close()} title=${CONVERSATION.closeHint}>
        <${Icon} name="close" label=${CONVERSATION.close} />
      </button>
    </div>
    ${wave ? html`<p class="motivo-onda grande"><${Icon} name="wave" size=${16} />${CONVERSATION.wave(r.onda)}</p>` : null}
    <blockquote class="messaggio">${r.testo}</blockquote>
    ${r.cosa
      ? html`<div class="cosa-chiede"><span class="etichetta">${CONVERSATION.asks}</span><p>${r.cosa}</p></div>`
      : null}
    ${canSend && !sendsHere ? html`<p class="esito esito-nota" role="note">${here.invio}</p>` : null}
    ${canSend
      ? html`<div class="bozza">
          <label for="bozza-testo" class="etichetta">${CONVERSATION.yourAnswer}</label>
          <textarea
            id="bozza-testo"
            rows="5"
            value=${draft}
            placeholder=${CONVERSATION.draftPlaceholder}
            onInput=${(e) => scene.setDraft(r.key, e.currentTarget.value)}
          ></textarea>
          <form
            class="riscrivi"
            onSubmit=${(e) => {
              e.preventDefault();
              scene.rewrite(r.key, intent);
            }}
          >
            <label for="intento" class="nascosto">${CONVERSATION.howToRewrite}</label>
            <input
              id="intento"
              type="text"
              value=${intent}
              placeholder=${CONVERSATION.intentPlaceholder}
              onInput=${(e) => setIntent(e.currentTarget.value)}
            />
            <button type="submit" class="bottone" disabled=${rewriting}>
              ${rewriting ? html`<${Spinner} label=${CONVERSATION.rewriting} />` : html`<${Icon} name="sparkle" size=${16} /> ${CONVERSATION.rewrite}`}
            </button>
            ${s.previousDrafts[r.key] !== undefined && !rewriting
              ? html`<button type="button" class="piccolo" onClick=${() => scene.restoreDraft(r.key)}>
                  ${CONVERSATION.back}
                </button>`
              : null}
          </form>
        </div>`
      : html`<p class="tenue">${CONVERSATION.callBack}</p>`}
    <div class="conversazione-azioni">
      ${canSend
        ? html`<button
            type="button"
            class="bottone primario"
            disabled=${sending || !draft.trim() || !sendsHere}
            onClick=${() => scene.send(r.key)}
          >
            ${sending ? html`<${Spinner} label=${CONVERSATION.sending} />` : html`<${Icon} name="send" size=${16} /> ${CONVERSATION.send}`}
          </button>`
        : null}
      <button
        type="button"
        class="bottone"
        title=${CONVERSATION.openHint(appName(r.canale, r.link))}
        onClick=${() => scene.openInApp(r.key)}
      >
        <${Icon} name="open" size=${16} /> ${CONVERSATION.openInApp}
      </button>
      ${here && (!here.apre || !here.invia)
        ? html`<button type="button" class="bottone" onClick=${() => scene.copyText(r.key)}>
            <${Icon} name="copy" size=${16} /> ${CONVERSATION.copy}
          </button>`
        : null}
      <button type="button" class="bottone quieto" onClick=${() => scene.leave(r.key)}>
        <${Icon} name="check" size=${16} /> ${CONVERSATION.leave}
      </button>
    </div>
    ${result
      ? html`<p class=${`esito esito-${result.kind}`} role="status">${result.text}</p>`
      : null}
  </section>`;
}
