// One conversation beside the list: the whole excerpt, the model's reading, the draft, and
// rewriting, sending and opening it in its application.

import { appName } from '../scene/conversation.js';
import { CHANNEL_LABEL, html, Icon, Spinner, useEffect, useRef, useState } from './ui.js';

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
  const canSend = r.canale !== 'Chiamate';
  const wave = typeof r.onda === 'string' && r.onda.trim() !== '';
  return html`<section class="conversazione" aria-labelledby="titolo-conversazione">
    <div class="conversazione-testa">
      <div>
        <h2 id="titolo-conversazione" class="conversazione-chi" tabindex="-1" ref=${heading}>${r.chi}</h2>
        <p class="tenue">
          ${CHANNEL_LABEL[r.canale] || r.canale} · aspetta ${r.eta.startsWith('da ') ? r.eta : `da ${r.eta}`}${r.handle ? html` · <span class="handle">${r.handle}</span>` : null}
        </p>
      </div>
      <button type="button" class="icona-bottone" onClick=${() => scene.close()} title="Chiudi (Esc)">
        <${Icon} name="close" label="Chiudi la conversazione" />
      </button>
    </div>
    ${wave ? html`<p class="motivo-onda grande"><${Icon} name="wave" size=${16} />È un'onda: ${r.onda}</p>` : null}
    <blockquote class="messaggio">${r.testo}</blockquote>
    ${r.cosa
      ? html`<div class="cosa-chiede"><span class="etichetta">Cosa chiede</span><p>${r.cosa}</p></div>`
      : null}
    ${canSend
      ? html`<div class="bozza">
          <label for="bozza-testo" class="etichetta">La tua risposta</label>
          <textarea
            id="bozza-testo"
            rows="5"
            value=${draft}
            placeholder="Scrivi qui, oppure chiedi al modello di scriverla"
            onInput=${(e) => scene.setDraft(r.key, e.currentTarget.value)}
          ></textarea>
          <form
            class="riscrivi"
            onSubmit=${(e) => {
              e.preventDefault();
              scene.rewrite(r.key, intent);
            }}
          >
            <label for="intento" class="nascosto">Come riscriverla</label>
            <input
              id="intento"
              type="text"
              value=${intent}
              placeholder="Come la vuoi? «più breve», «declina con garbo»…"
              onInput=${(e) => setIntent(e.currentTarget.value)}
            />
            <button type="submit" class="bottone" disabled=${rewriting}>
              ${rewriting ? html`<${Spinner} label="riscrivo" />` : html`<${Icon} name="sparkle" size=${16} /> Riscrivi`}
            </button>
            ${s.previousDrafts[r.key] !== undefined && !rewriting
              ? html`<button type="button" class="piccolo" onClick=${() => scene.restoreDraft(r.key)}>
                  torna a prima
                </button>`
              : null}
          </form>
        </div>`
      : html`<p class="tenue">Una chiamata si restituisce dal telefono: aprila e richiama.</p>`}
    <div class="conversazione-azioni">
      ${canSend
        ? html`<button
            type="button"
            class="bottone primario"
            disabled=${sending || !draft.trim()}
            onClick=${() => scene.send(r.key)}
          >
            ${sending ? html`<${Spinner} label="invio" />` : html`<${Icon} name="send" size=${16} /> Invia`}
          </button>`
        : null}
      <button
        type="button"
        class="bottone"
        title=${`Apri la conversazione in ${appName(r.canale)}`}
        onClick=${() => scene.openInApp(r.key)}
      >
        <${Icon} name="open" size=${16} /> Apri nell'app
      </button>
      <button type="button" class="bottone quieto" onClick=${() => scene.leave(r.key)}>
        <${Icon} name="check" size=${16} /> Lascia
      </button>
    </div>
    ${result
      ? html`<p class=${`esito esito-${result.kind}`} role="status">${result.text}</p>`
      : null}
  </section>`;
}
