// The top bar: where the page is, the next tide, the silence, the week's minutes given back and
// the update badge; the views are reached from here.

import { clock, minutesShort, nextTide, nextTideText } from '../lib/format.js';
import { PAGE } from '../lib/texts.js';
import { html, Icon, Spinner, Switch } from './ui.js';

const VIEWS = Object.entries(PAGE.views);

export function TopBar({ s, scene }) {
  const tide = nextTide(s.settings, new Date(s.now));
  return html`<header class="barra">
    <div class="barra-marchio">
      <span class="marchio-segno" aria-hidden="true"><${Icon} name="shell" size=${20} /></span>
      <span class="marchio-nome">${PAGE.brand}</span>
      ${s.demo ? html`<span class="etichetta-demo">${PAGE.demo}</span>` : null}
    </div>
    <nav class="barra-viste" aria-label=${PAGE.viewsLabel}>
      ${VIEWS.map(
        ([id, label]) => html`<button
          type="button"
          class="vista-tab"
          aria-current=${s.view === id ? 'page' : undefined}
          onClick=${() => scene.show(id)}
        >
          ${label}
        </button>`,
      )}
    </nav>
    <div class="barra-stato">
      <span class="marea-prossima" title=${PAGE.tidesHint}>
        <${Icon} name="wave" size=${16} /> ${s.settings ? nextTideText(tide) : s.failed.settings ? PAGE.tidesUnread : PAGE.waiting}
      </span>
      <${Silence} s=${s} scene=${scene} />
      ${s.week
        ? html`<span class="minuti-restituiti" title=${PAGE.weekHint}>
            <strong>${minutesShort(s.week.minuti)}</strong> ${PAGE.givenBackThisWeek}
          </span>`
        : null}
    </div>
    <${UpdateBadge} s=${s} scene=${scene} />
  </header>`;
}

// Why the desktop's Do Not Disturb cannot be switched.
function desktopProblem(d) {
  if (d.modoMancante) return PAGE.makoMode;
  return d.server ? PAGE.desktopUnknown(d.server) : PAGE.desktopNoServer;
}

function Silence({ s, scene }) {
  const sil = s.silence;
  const d = s.desktop;
  if (!sil || !s.settings) {
    return s.failed.silenzio || s.failed.settings ? null : html`<span class="silenzio">${PAGE.waiting}</span>`;
  }
  const suspended = Number.isFinite(sil.sospesoFino) && sil.sospesoFino * 1000 > s.now;
  let state;
  if (!sil.acceso) state = PAGE.silenceOff;
  else if (suspended) state = PAGE.suspendedUntil(clock(sil.sospesoFino));
  else if (sil.voluto) state = PAGE.silenceUntil(sil.alle);
  else state = PAGE.silenceFrom(sil.dalle);
  return html`<div class=${`silenzio ${sil.acceso && sil.voluto && !suspended ? 'silenzio-attivo' : ''}`}>
    <${Icon} name="moon" size=${16} />
    <span class="silenzio-stato" aria-live="polite">${state}</span>
    <${Switch}
      checked=${sil.acceso}
      label=${PAGE.silenceSwitch}
      disabled=${s.busy.silenzio || s.busy.settings}
      onChange=${(on) => scene.switchSilence(on)}
    />
    ${sil.acceso && !suspended && sil.voluto
      ? html`<button type="button" class="piccolo" onClick=${() => scene.loadSilence('sospendi')}>
          ${PAGE.suspendHour}
        </button>`
      : null}
    ${suspended
      ? html`<button type="button" class="piccolo" onClick=${() => scene.loadSilence('riprendi')}>${PAGE.resume}</button>`
      : null}
    ${d && !d.conScorciatoie && d.commutabile
      ? html`<span class="silenzio-desktop" title=${PAGE.desktopFound(d.desktop)}>${d.desktop}</span>`
      : null}
    ${sil.acceso && d && !d.conScorciatoie && d.commutabile && !d.ondeVisibili
      ? html`<span class="piccolo avviso" title=${PAGE.wavesHeldHint(d.desktop)}>${PAGE.wavesHeld(d.desktop)}</span>`
      : null}
    ${sil.acceso && sil.scorciatoie === false && d && !d.conScorciatoie
      ? html`<span class="piccolo avviso" title=${desktopProblem(d)}>${PAGE.desktopMissing}</span>`
      : null}
    ${sil.acceso && sil.scorciatoie === false && (!d || d.conScorciatoie)
      ? html`<button
          type="button"
          class="piccolo avviso"
          title=${PAGE.shortcutsHint}
          onClick=${() => scene.loadSilence('prepara')}
        >
          ${PAGE.shortcutsMissing}
        </button>`
      : null}
  </div>`;
}

function UpdateBadge({ s, scene }) {
  const u = s.update;
  if (!u || !u.disponibile) return null;
  return html`<div class="aggiornamento" role="status" title=${u.note || ''}>
    <span>${PAGE.updateReady(u.disponibile)}</span>
    <button type="button" class="piccolo primario" disabled=${s.busy.aggiorna} onClick=${() => scene.installUpdate()}>
      ${s.busy.aggiorna ? html`<${Spinner} label=${PAGE.installing} />` : PAGE.install}
    </button>
  </div>`;
}
