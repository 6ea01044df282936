// The top bar: where the page is, the next tide, the silence, the week's minutes given back and
// the update badge; the views are reached from here.

import { clock, minutesText, nextTide, nextTideText } from '../lib/format.js';
import { html, Icon, Spinner, Switch } from './ui.js';

const VIEWS = [
  ['scena', 'Marea e cielo'],
  ['settimana', 'Settimana'],
  ['impostazioni', 'Impostazioni'],
  ['account', 'Account'],
];

export function TopBar({ s, scene }) {
  const tide = nextTide(s.settings, new Date(s.now));
  return html`<header class="barra">
    <div class="barra-marchio">
      <span class="marchio-segno" aria-hidden="true"><${Icon} name="shell" size=${20} /></span>
      <span class="marchio-nome">Orlea</span>
      ${s.demo ? html`<span class="etichetta-demo">demo</span>` : null}
    </div>
    <nav class="barra-viste" aria-label="Viste">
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
      <span class="marea-prossima" title="Le maree si cambiano nelle impostazioni">
        <${Icon} name="wave" size=${16} /> ${s.settings ? nextTideText(tide) : s.failed.settings ? 'maree non lette' : '…'}
      </span>
      <${Silence} s=${s} scene=${scene} />
      ${s.week
        ? html`<span class="minuti-restituiti" title="Tempo restituito dal silenzio negli ultimi sette giorni">
            <strong>${minutesText(s.week.minuti)}</strong> restituiti questa settimana
          </span>`
        : null}
    </div>
    <${UpdateBadge} s=${s} scene=${scene} />
  </header>`;
}

function Silence({ s, scene }) {
  const sil = s.silence;
  if (!sil || !s.settings) {
    return s.failed.silenzio || s.failed.settings ? null : html`<span class="silenzio">…</span>`;
  }
  const suspended = Number.isFinite(sil.sospesoFino) && sil.sospesoFino * 1000 > s.now;
  let state;
  if (!sil.acceso) state = 'Silenzio spento';
  else if (suspended) state = `Sospeso fino alle ${clock(sil.sospesoFino)}`;
  else if (sil.voluto) state = `Silenzio fino alle ${sil.alle}`;
  else state = `Silenzio dalle ${sil.dalle}`;
  return html`<div class=${`silenzio ${sil.acceso && sil.voluto && !suspended ? 'silenzio-attivo' : ''}`}>
    <${Icon} name="moon" size=${16} />
    <span class="silenzio-stato" aria-live="polite">${state}</span>
    <${Switch}
      checked=${sil.acceso}
      label="Silenzio tra le maree"
      disabled=${s.busy.silenzio || s.busy.settings}
      onChange=${(on) => scene.switchSilence(on)}
    />
    ${sil.acceso && !suspended && sil.voluto
      ? html`<button type="button" class="piccolo" onClick=${() => scene.loadSilence('sospendi')}>
          sospendi un'ora
        </button>`
      : null}
    ${suspended
      ? html`<button type="button" class="piccolo" onClick=${() => scene.loadSilence('riprendi')}>riprendi</button>`
      : null}
    ${sil.acceso && sil.scorciatoie === false
      ? html`<button
          type="button"
          class="piccolo avviso"
          title="Il silenzio usa due scorciatoie: preparale una volta"
          onClick=${() => scene.loadSilence('prepara')}
        >
          scorciatoie mancanti
        </button>`
      : null}
  </div>`;
}

function UpdateBadge({ s, scene }) {
  const u = s.update;
  if (!u || !u.disponibile) return null;
  return html`<div class="aggiornamento" role="status" title=${u.note || ''}>
    <span>Pronta la ${u.disponibile}</span>
    <button type="button" class="piccolo primario" disabled=${s.busy.aggiorna} onClick=${() => scene.installUpdate()}>
      ${s.busy.aggiorna ? html`<${Spinner} label="installo" />` : 'Installa'}
    </button>
  </div>`;
}
