// The tide: who is waiting, waves first, with the actions on each row, the sources' problems and
// the reading with the model.

import { age, clock } from '../lib/format.js';
import { TIDE } from '../lib/texts.js';
import { firstRows, groupRows, nothingReadable, problemHelp, tideSummary } from '../lib/tide.js';
import { CHANNEL_LABEL, html, Icon, Spinner, useEffect, useState } from './ui.js';

// Marked once, when the first tide is on the page: the page's own measure of its first render.
export const FIRST_TIDE_MARK = 'orlea-prima-marea';

// A long tide is drawn a screenful first: the rest follows once that screenful is on screen.
const FIRST_ROWS = 40;

export function Tide({ s, scene, rows }) {
  const [limit, setLimit] = useState(FIRST_ROWS);
  const groups = firstRows(groupRows(rows), limit);
  const p = s.payload;
  useEffect(() => {
    if (p && performance.getEntriesByName(FIRST_TIDE_MARK).length === 0) performance.mark(FIRST_TIDE_MARK);
  }, [p]);
  useEffect(() => {
    if (limit >= rows.length) return undefined;
    // After the next frame has been painted: a task queued at once could run before it.
    let t;
    const frame = requestAnimationFrame(() => {
      t = setTimeout(() => setLimit(Infinity), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(t);
    };
  }, [limit, rows.length]);
  return html`<section class="marea" aria-labelledby="titolo-marea">
    <div class="colonna-testa">
      <div>
        <h1 id="titolo-marea" class="titolo-sezione">${TIDE.title}</h1>
        <p class="sottotitolo" aria-live="polite">
          ${p && rows.length === 0 && Number.isFinite(p.salvata) ? TIDE.readAt(clock(p.salvata)) : p ? tideSummary(rows, s.sources) : s.failed.zirta ? TIDE.cannotRead : html`<${Spinner} label=${TIDE.reading} />`}
          ${p && !s.fresh && s.busy.zirta ? html` <span class="tenue">${TIDE.updating}</span>` : null}
        </p>
      </div>
      <${ReadButton} s=${s} scene=${scene} />
    </div>
    ${!p && s.failed.zirta
      ? html`<div class="problemi">
          <p>${s.failed.zirta}</p>
          <button type="button" class="bottone" disabled=${s.busy.zirta} onClick=${() => scene.loadPayload(false)}>${TIDE.retry}</button>
        </div>`
      : null}
    ${p ? html`<${Problems} p=${p} s=${s} scene=${scene} />` : null}
    ${p && rows.length === 0
      ? nothingReadable(s.sources)
        ? html`<${NothingRead} scene=${scene} />`
        : html`<${CleanBeach} p=${p} />`
      : null}
    <div class="marea-lista">
      ${groups.map(
        (g) => html`<section class=${`gruppo gruppo-${g.id}`} key=${g.id} aria-label=${g.title}>
          <h2 class="gruppo-titolo">
            ${g.id === 'onde' ? html`<${Icon} name="wave" size=${16} />` : null}
            ${g.id === 'tenuti' ? html`<${Icon} name="pin" size=${15} />` : null}
            ${g.title} <span class="conteggio">${g.rows.length}</span>
          </h2>
          <ul class="righe" role="list">
            ${g.shown.map((r) => html`<${Row} key=${r.key} r=${r} s=${s} scene=${scene} />`)}
          </ul>
        </section>`,
      )}
    </div>
    ${s.undo ? html`<${Undo} u=${s.undo} scene=${scene} />` : null}
  </section>`;
}

const calm = () => window.matchMedia?.('(prefers-reduced-motion: reduce)').matches;

function Row({ r, s, scene }) {
  const [leaving, setLeaving] = useState(false);
  const selected = s.selected === r.key;
  const wave = typeof r.onda === 'string' && r.onda.trim() !== '';
  const leave = (e) => {
    // The row slides away before it goes, so the eye sees which one left; the keyboard's focus
    // moves to the row that takes its place.
    const li = e.currentTarget.closest('li');
    const next = li?.nextElementSibling || li?.previousElementSibling;
    const hadFocus = li?.contains(document.activeElement);
    setLeaving(true);
    setTimeout(() => {
      scene.leave(r.key);
      if (hadFocus) {
        requestAnimationFrame(() =>
          (next?.querySelector('.riga-apri') || document.querySelector('.annulla button'))?.focus(),
        );
      }
    }, calm() ? 0 : 200);
  };
  const keep = (e) => {
    // Kept rows move to their own group: the focus follows the row.
    const hadFocus = e.currentTarget.closest('li')?.contains(document.activeElement);
    scene.keep(r.key, !r.tenuto);
    if (hadFocus) {
      requestAnimationFrame(() =>
        document.querySelector(`li[data-key="${CSS.escape(r.key)}"] .azione`)?.focus(),
      );
    }
  };
  const arrived = s.arrived.has(r.key) ? 'arriva' : '';
  return html`<li class=${`riga ${wave ? 'riga-onda' : ''} ${selected ? 'riga-scelta' : ''} ${leaving ? 'esce' : ''} ${arrived}`} data-key=${r.key}>
    <button
      type="button"
      class="riga-apri"
      aria-pressed=${selected ? 'true' : 'false'}
      onClick=${() => scene.select(r.key)}
    >
      <span class="riga-uno">
        <span class="chi">${r.chi}</span>
        <span class=${`canale canale-${r.canale}`}>${CHANNEL_LABEL[r.canale] || r.canale}</span>
        ${r.nonLetti > 1 ? html`<span class="non-letti" title=${TIDE.unread}>${r.nonLetti}</span>` : null}
        <span class="eta">${Number.isFinite(r.ore) ? age(r.ore) : r.eta}</span>
      </span>
      ${wave ? html`<span class="motivo-onda"><${Icon} name="wave" size=${14} />${r.onda}</span>` : null}
      ${r.cosa ? html`<span class="lettura">${r.cosa}</span>` : null}
      <span class="estratto">${r.testo}</span>
    </button>
    <span class="riga-azioni">
      <button
        type="button"
        class=${`azione ${r.tenuto ? 'azione-attiva' : ''}`}
        aria-pressed=${r.tenuto ? 'true' : 'false'}
        title=${r.tenuto ? TIDE.unkeepHint : TIDE.keepHint}
        onClick=${keep}
      >
        <${Icon} name="pin" size=${15} /><span>${r.tenuto ? TIDE.unkeep : TIDE.keep}</span>
      </button>
      <button
        type="button"
        class="azione"
        title=${TIDE.leaveHint}
        onClick=${leave}
      >
        <${Icon} name="check" size=${15} /><span>${TIDE.leave}</span>
      </button>
    </span>
  </li>`;
}

function Undo({ u, scene }) {
  useEffect(() => {
    const t = setTimeout(() => scene.dismissUndo(), 9000);
    return () => clearTimeout(t);
  }, [u.key, u.at]);
  return html`<div class="annulla" role="status">
    <span>${TIDE.leftWith}<strong>${u.chi}</strong>.</span>
    <button type="button" class="piccolo primario" onClick=${() => scene.undoLeave()}>
      <${Icon} name="undo" size=${15} /> ${TIDE.undo}
    </button>
  </div>`;
}

function ReadButton({ s, scene }) {
  const started = s.busy.leggi;
  const [, tick] = useState(0);
  useEffect(() => {
    if (!started) return undefined;
    const t = setInterval(() => tick((n) => n + 1), 1000);
    return () => clearInterval(t);
  }, [started]);
  if (!s.payload) return null;
  if (started) {
    const seconds = Math.round((Date.now() - started) / 1000);
    return html`<div class="leggi in-corso" role="status">
      <${Spinner} label=${TIDE.modelReading(seconds)} />
      <span class="tenue">${TIDE.modelTakesTime}</span>
    </div>`;
  }
  if (s.payload.modello === false) {
    return html`<p class="leggi tenue">${TIDE.noModel}</p>`;
  }
  return html`<button type="button" class="bottone" onClick=${() => scene.readWithModel()}>
    <${Icon} name="sparkle" size=${16} /> ${TIDE.readWithModel}
  </button>`;
}

function Problems({ p, s, scene }) {
  const lines = Array.isArray(p.problemi) ? p.problemi : [];
  if (lines.length === 0 && p.accesso !== false) return null;
  const helps = lines.map((line) => problemHelp(line, s.sources));
  const needsAccess = p.accesso === false || helps.some((x) => x.fix === 'accesso');
  return html`<div class="problemi" role="note">
    <h2 class="problemi-titolo">${TIDE.problemsTitle}</h2>
    <ul role="list">
      ${helps.map(
        (x) => html`<li><span>${x.text}</span> <span class="tenue">${x.hint}</span></li>`,
      )}
    </ul>
    ${needsAccess
      ? html`<button type="button" class="bottone" onClick=${() => scene.askAccess()}>
          ${TIDE.openAccess}
        </button>`
      : null}
  </div>`;
}

// No store could be read: the empty tide says nothing about who waits.
function NothingRead({ scene }) {
  return html`<div class="spiaggia">
    <p class="spiaggia-titolo">${TIDE.noSourceReadable}</p>
    <p class="tenue">${TIDE.noSourceHint}</p>
    <button type="button" class="bottone" onClick=${() => scene.show('impostazioni')}>${TIDE.toSources}</button>
  </div>`;
}

function CleanBeach({ p }) {
  const closed = Number(p.chiuse) || 0;
  return html`<div class="spiaggia">
    <div class="spiaggia-onde" aria-hidden="true"><i></i><i></i><i></i></div>
    <p class="spiaggia-titolo">${TIDE.cleanBeach}</p>
    <p class="tenue">
      ${TIDE.nobodyWaits}${closed > 0
        ? ` ${closed === 1 ? TIDE.closedOne : TIDE.closedMany(closed)} ${TIDE.nothing}`
        : ''}
    </p>
  </div>`;
}
