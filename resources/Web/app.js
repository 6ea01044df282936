// The scene's entry: builds the scene from the page's address, draws it, and gives the window
// `window.__orlea` with focus(flag), visible(flag), probe(), show(view), open(target) and shot().

import { render } from './vendor/preact.js';
import { createScene } from './scene.js';
import { Accounts } from './views/accounts.js';
import { Conversation } from './views/conversation.js';
import { Settings } from './views/settings.js';
import { Sky } from './views/sky.js';
import { Tide } from './views/tide.js';
import { TopBar } from './views/topbar.js';
import { PAGE } from './lib/texts.js';
import { html, Icon, useEffect, useLayoutEffect, useState } from './views/ui.js';
import { Week } from './views/week.js';
import { Welcome } from './views/welcome.js';

// The cached payload was asked for while the modules loaded (avvio.js): its answer serves the
// scene's first call for it.
let early = window.__orleaPrimaMarea;
const scene = createScene(location.hash, (url, init) => {
  if (early && url === '/api/zirta?cache=1') {
    const answer = early;
    early = null;
    return answer;
  }
  return fetch(url, init);
});

function App() {
  const [s, setS] = useState(scene.store.get());
  // Listening starts as soon as the page is drawn, and takes any change made before it: the first
  // answers can come before the first frame is painted.
  useLayoutEffect(() => {
    setS(scene.store.get());
    return scene.store.subscribe(setS);
  }, []);
  useEffect(() => {
    document.documentElement.dataset.fase = s.phase;
  }, [s.phase]);
  const rows = scene.rows();
  const selected = s.selected ? rows.find((r) => r.key === s.selected) : null;
  let main;
  if (s.view === 'settimana') main = html`<${Week} s=${s} />`;
  else if (s.view === 'impostazioni') main = html`<${Settings} s=${s} scene=${scene} />`;
  else if (s.view === 'account') main = html`<${Accounts} s=${s} scene=${scene} />`;
  else if (s.view === 'benvenuto') main = html`<${Welcome} s=${s} scene=${scene} />`;
  else {
    main = html`<div class="scena-colonne">
      <div class="colonna colonna-marea"><${Tide} s=${s} scene=${scene} rows=${rows} /></div>
      <div class="colonna colonna-lato">
        ${selected
          ? html`<${Conversation} key=${selected.key} r=${selected} s=${s} scene=${scene} />`
          : html`<${Sky} s=${s} scene=${scene} />`}
      </div>
    </div>`;
  }
  return html`<div class="pagina">
    <${TopBar} s=${s} scene=${scene} />
    <main class="contenuto">${main}</main>
    <${Messages} s=${s} />
  </div>`;
}

// Failed calls and short notices, one line each, at the foot of the page.
function Messages({ s }) {
  // The same sentence once, however many calls failed with it.
  const latest = s.errors.filter((e, i, all) => all.findLastIndex((x) => x.text === e.text) === i).slice(-2);
  const [, tick] = useState(0);
  useEffect(() => {
    const t = setInterval(() => tick((n) => n + 1), 4000);
    return () => clearInterval(t);
  }, []);
  const recent = (at, ms) => Date.now() - at < ms;
  return html`<div class="messaggi-pagina" aria-live="polite">
    ${latest.filter((e) => recent(e.at, 15000)).map(
      (e) => html`<p class="linea-errore" key=${e.at} role="alert">
        <span>${e.text}</span>
        <button type="button" class="icona-bottone" onClick=${() => scene.dismissError(e.at)}>
          <${Icon} name="close" size=${14} label=${PAGE.close} />
        </button>
      </p>`,
    )}
    ${s.notice && recent(s.notice.at, 8000)
      ? html`<p class="linea-avviso" role="status">
          <span>${s.notice.text}</span>
          <button type="button" class="icona-bottone" onClick=${() => scene.dismissNotice()}>
            <${Icon} name="close" size=${14} label=${PAGE.close} />
          </button>
        </p>`
      : null}
  </div>`;
}

window.__orlea = {
  focus: (flag) => scene.focus(flag),
  visible: (flag) => scene.visible(flag),
  probe: () => scene.probe(),
  // The window's primary menu opens a view; a click on a notification opens its place: a
  // conversation's key, or "stella:" and a star's id.
  show: (view) => scene.show(view),
  open(target) {
    const star = /^stella:(.+)$/.exec(String(target));
    scene.show('scena');
    if (!star) scene.select(String(target));
    else if (scene.store.get().expandedStar !== star[1]) scene.expandStar(star[1]);
  },
  // A PNG data URL of what the window shows. The copy is drawn at rest: animations would start
  // again in it from their first frame.
  async shot() {
    const { domToPng } = await import('./vendor/modern-screenshot.js');
    const root = document.documentElement;
    root.classList.add('foto');
    // The copy takes attributes and text, not the values typed into fields.
    for (const t of document.querySelectorAll('textarea')) t.textContent = t.value;
    for (const i of document.querySelectorAll('input[type="text"]')) i.setAttribute('value', i.value);
    try {
      return await domToPng(document.body, {
        width: window.innerWidth,
        height: window.innerHeight,
        backgroundColor: getComputedStyle(root).getPropertyValue('--fondo').trim() || '#080d14',
        scale: window.devicePixelRatio || 1,
        // The page uses the system's fonts: nothing to embed, and embedding needs an inline style sheet.
        font: false,
        style: { margin: '0' },
      });
    } finally {
      root.classList.remove('foto');
    }
  },
};

// Escape closes what is open: the conversation, else the open star.
addEventListener('keydown', (e) => {
  if (e.key !== 'Escape' || e.defaultPrevented) return;
  const s = scene.store.get();
  if (s.selected) scene.close();
  else if (s.expandedStar) scene.expandStar(s.expandedStar);
});

const root = document.getElementById('scena');
root.textContent = '';
root.className = '';
render(html`<${App} />`, root);
scene.start();
