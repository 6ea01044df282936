// What every view shares: the markup helper, the hooks, small pictures drawn in SVG, the lights.
// Texts from messages and feeds are always children (text), never markup.

import { h } from '../vendor/preact.js';
import htm from '../vendor/htm.js';
import { CHANNELS, LIGHTS } from '../lib/texts.js';

export { useEffect, useLayoutEffect, useMemo, useRef, useState } from '../vendor/preact-hooks.js';
export const html = htm.bind(h);

const PATHS = {
  wave: 'M2 14c2.5 0 2.5-3 5-3s2.5 3 5 3 2.5-3 5-3 2.5 3 5 3M2 19c2.5 0 2.5-3 5-3s2.5 3 5 3 2.5-3 5-3 2.5 3 5 3M12 9c0-3 2-5 5-5-1 1-1.5 2.5-1 4',
  pin: 'M9 3h6l-1 6 3 3v2H7v-2l3-3zM12 14v7',
  close: 'M6 6l12 12M18 6L6 18',
  back: 'M15 5l-7 7 7 7',
  send: 'M4 12l16-8-6 16-2.5-6.5z',
  copy: 'M9 9h10v11H9zM5 15V4h10',
  open: 'M14 4h6v6M20 4l-9 9M18 14v5a1 1 0 01-1 1H5a1 1 0 01-1-1V7a1 1 0 011-1h5',
  sparkle: 'M12 3l1.8 5.2L19 10l-5.2 1.8L12 17l-1.8-5.2L5 10l5.2-1.8z',
  moon: 'M20 14.5A8 8 0 019.5 4a8 8 0 1010.5 10.5z',
  undo: 'M9 14L4 9l5-5M4 9h10a6 6 0 010 12h-3',
  plus: 'M12 5v14M5 12h14',
  check: 'M5 12.5l4.5 4.5L19 7',
  shell: 'M12 20c-4 0-8-3-8-8 3 0 5 1 6 3 0-4 1-7 2-10 1 3 2 6 2 10 1-2 3-3 6-3 0 5-4 8-8 8z',
};

export function Icon({ name, size = 18, label }) {
  return html`<svg
    class="icona"
    width=${size}
    height=${size}
    viewBox="0 0 24 24"
    fill="none"
    stroke="currentColor"
    stroke-width="1.7"
    stroke-linecap="round"
    stroke-linejoin="round"
    aria-hidden=${label ? undefined : 'true'}
    role=${label ? 'img' : undefined}
    aria-label=${label}
  >
    <path d=${PATHS[name]} />
  </svg>`;
}

export const LIGHT_WORDS = LIGHTS;

// A star's light: colour, and a shape of its own (never colour alone).
export function Light({ luce, size = 14 }) {
  const l = luce in LIGHT_WORDS ? luce : 'off';
  const shapes = {
    ok: html`<circle cx="8" cy="8" r="5" />`,
    warn: html`<path d="M8 2.5l5.5 10h-11z" />`,
    broken: html`<path d="M8 1.8l6.2 6.2L8 14.2 1.8 8z" />`,
    off: html`<circle cx="8" cy="8" r="4.5" fill="none" stroke-width="1.6" />`,
    quiet: html`<circle cx="8" cy="8" r="2.4" />`,
  };
  return html`<svg class=${`luce luce-${l}`} width=${size} height=${size} viewBox="0 0 16 16" aria-hidden="true">
    ${shapes[l]}
  </svg>`;
}

export function Spinner({ label }) {
  return html`<span class="attesa" role="status"><span class="attesa-punti" aria-hidden="true"><i></i><i></i><i></i></span>${label ? html`<span>${label}</span>` : null}</span>`;
}

export function Switch({ checked, onChange, label, disabled, id }) {
  return html`<button
    id=${id}
    type="button"
    role="switch"
    class="interruttore"
    aria-checked=${checked ? 'true' : 'false'}
    aria-label=${label}
    disabled=${disabled}
    onClick=${() => onChange(!checked)}
  >
    <span class="interruttore-pallino" aria-hidden="true"></span>
  </button>`;
}

export const CHANNEL_LABEL = CHANNELS.label;
