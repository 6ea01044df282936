// The sky: the services as stars with their lights, grouped in the constellations of the user's
// projects; a star opens into its items and its last two weeks; stars are hidden and added from
// the catalog.

import { dayStrip, dayText, incidentSegments, incidentText, RANK } from '../lib/history.js';
import { html, Icon, Light, LIGHT_WORDS, Spinner, useState } from './ui.js';

const CATEGORIES = {
  ai: 'Intelligenza artificiale',
  codice: 'Codice e pubblicazione',
  dati: 'Dati',
  analisi: 'Analisi',
  vendite: 'Vendite',
  lavoro: 'Lavoro',
  design: 'Design',
  comunicazione: 'Comunicazione',
};

const troubled = (st) => st.luce === 'broken' || st.luce === 'warn';

export function skySummary(stars) {
  if (stars.length === 0) return 'Nessuna stella in cielo';
  const n = (l) => stars.filter((x) => x.luce === l).length;
  const parts = [];
  if (n('broken')) parts.push(n('broken') === 1 ? '1 guasta' : `${n('broken')} guaste`);
  if (n('warn')) parts.push(`${n('warn')} da guardare`);
  const calm = n('ok');
  if (calm) parts.push(calm === 1 ? '1 serena' : `${calm} serene`);
  const dark = n('off') + n('quiet');
  if (dark) parts.push(dark === 1 ? '1 senza notizie' : `${dark} senza notizie`);
  return parts.join(' · ');
}

export function Sky({ s, scene }) {
  const [adding, setAdding] = useState(false);
  const [showHidden, setShowHidden] = useState(false);
  const stars = s.stars;
  if (!stars) {
    return html`<section class="cielo" aria-labelledby="titolo-cielo">
      <h1 id="titolo-cielo" class="titolo-sezione">Il cielo</h1>
      ${s.failed.stelle
        ? html`<div class="problemi">
            <p>Non riesco a vedere le stelle. ${s.failed.stelle}</p>
            <button type="button" class="bottone" disabled=${s.busy.stelle} onClick=${() => scene.loadStars(false)}>Riprova</button>
          </div>`
        : html`<p class="sottotitolo"><${Spinner} label="guardo le stelle" /></p>`}
    </section>`;
  }
  const byId = new Map(stars.map((x) => [x.id, x]));
  const consts = (s.constellations || []).filter((c) => Array.isArray(c.servizi));
  const visible = consts.filter((c) => !c.nascosta);
  const hidden = consts.filter((c) => c.nascosta);
  const inConst = new Set(visible.flatMap((c) => c.servizi));
  const trouble = stars.filter(troubled).sort((a, b) => RANK[b.luce] - RANK[a.luce]);
  const others = stars.filter((x) => !inConst.has(x.id) && !troubled(x));
  return html`<section class="cielo" aria-labelledby="titolo-cielo">
    <div class="colonna-testa">
      <div>
        <h1 id="titolo-cielo" class="titolo-sezione">Il cielo</h1>
        <p class="sottotitolo">${skySummary(stars)}</p>
      </div>
    </div>
    ${trouble.length
      ? html`<div class="stelle-guaste">
          ${trouble.map((st) => html`<${StarRow} key=${st.id} st=${st} s=${s} scene=${scene} />`)}
        </div>`
      : html`<p class="cielo-sereno">Cielo sereno: ogni servizio funziona.</p>`}
    ${visible.map(
      (c) => html`<div class="costellazione" key=${c.nome}>
        <div class="costellazione-testa">
          <h2 class="costellazione-nome" title=${c.percorso}>${c.nome}</h2>
          <button
            type="button"
            class="piccolo quieto"
            title="Nascondi questa costellazione"
            onClick=${() => scene.hideConstellation(c.nome, true)}
          >
            nascondi
          </button>
        </div>
        <${StarChips} ids=${c.servizi} byId=${byId} s=${s} scene=${scene} />
      </div>`,
    )}
    ${others.length
      ? html`<div class="costellazione">
          <div class="costellazione-testa"><h2 class="costellazione-nome">Altre stelle</h2></div>
          <${StarChips} ids=${others.map((x) => x.id)} byId=${byId} s=${s} scene=${scene} />
        </div>`
      : null}
    <div class="cielo-piede">
      <button
        type="button"
        class="piccolo"
        disabled=${s.busy.stelle}
        onClick=${() => scene.loadStars(true)}
        title="Chiedi di nuovo a ogni servizio come sta"
      >
        ${s.busy.stelle ? html`<${Spinner} label="guardo" />` : 'guarda di nuovo'}
      </button>
      <button type="button" class="piccolo" aria-expanded=${adding ? 'true' : 'false'}
        onClick=${() => {
          if (!adding) scene.loadCatalog();
          setAdding(!adding);
        }}>
        <${Icon} name="plus" size=${14} /> aggiungi stelle
      </button>
      ${hidden.length
        ? html`<button type="button" class="piccolo quieto" aria-expanded=${showHidden ? 'true' : 'false'}
            onClick=${() => setShowHidden(!showHidden)}>
            ${hidden.length === 1 ? '1 costellazione nascosta' : `${hidden.length} costellazioni nascoste`}
          </button>`
        : null}
    </div>
    ${showHidden && hidden.length
      ? html`<ul class="nascoste" role="list">
          ${hidden.map(
            (c) => html`<li key=${c.nome}>
              <span>${c.nome}</span>
              <button type="button" class="piccolo" onClick=${() => scene.hideConstellation(c.nome, false)}>
                mostra
              </button>
            </li>`,
          )}
        </ul>`
      : null}
    ${adding ? html`<${Catalog} s=${s} scene=${scene} />` : null}
  </section>`;
}

function StarChips({ ids, byId, s, scene }) {
  const list = ids.map((id) => byId.get(id)).filter(Boolean);
  if (list.length === 0) return html`<p class="tenue">Nessuna delle sue stelle è in cielo.</p>`;
  const open = list.find((st) => st.id === s.expandedStar && !troubled(st));
  return html`<div>
    <ul class="stelle" role="list">
      ${list.map(
        (st) => html`<li key=${st.id}>
          <button
            type="button"
            class=${`stella stella-${st.luce}`}
            aria-expanded=${s.expandedStar === st.id ? 'true' : 'false'}
            title=${`${st.nome}: ${st.riassunto || LIGHT_WORDS[st.luce]}`}
            onClick=${() => scene.expandStar(st.id)}
          >
            <${Light} luce=${st.luce} />
            <span>${st.nome}</span>
            ${troubled(st) ? html`<span class="stella-parola">${LIGHT_WORDS[st.luce]}</span>` : null}
          </button>
        </li>`,
      )}
    </ul>
    ${open ? html`<${StarDetail} st=${open} s=${s} scene=${scene} />` : null}
  </div>`;
}

function StarRow({ st, s, scene }) {
  const open = s.expandedStar === st.id;
  return html`<div class=${`stella-riga stella-riga-${st.luce}`}>
    <button type="button" class="stella-riga-testa" aria-expanded=${open ? 'true' : 'false'}
      onClick=${() => scene.expandStar(st.id)}>
      <${Light} luce=${st.luce} size=${16} />
      <span class="stella-nome">${st.nome}</span>
      <span class="stella-parola">${LIGHT_WORDS[st.luce]}</span>
      <span class="stella-riassunto">${st.riassunto}</span>
    </button>
    ${open ? html`<${StarDetail} st=${st} s=${s} scene=${scene} />` : null}
  </div>`;
}

function StarDetail({ st, s, scene }) {
  const items = Array.isArray(st.voci) ? st.voci : [];
  const note = s.starNotes[st.id];
  const metric = st.metrica && typeof st.metrica === 'object' ? st.metrica : null;
  return html`<div class="stella-dettaglio">
    ${!troubled(st) ? html`<p class="stella-riassunto-grande">${st.riassunto}</p>` : null}
    ${metric && metric.testo
      ? html`<p class="metrica"><span class="tenue">${metric.etichetta}</span> <strong>${metric.testo}</strong></p>`
      : null}
    ${items.length
      ? html`<ul class="voci" role="list">
          ${items.map(
            (v, i) => html`<li key=${i} class="voce">
              <${Light} luce=${v.luce || 'off'} size=${12} />
              <span class="voce-testo">
                <span class="voce-titolo">${v.titolo || ''}</span>
                <span class="voce-stato">${v.stato || ''}</span>
              </span>
              <span class="voce-quando">${v.quando || ''}</span>
              ${v.link
                ? html`<button type="button" class="collegamento" onClick=${() => scene.openLink(v.link)}>apri</button>`
                : null}
            </li>`,
          )}
        </ul>`
      : null}
    <${Timeline} id=${st.id} s=${s} />
    <div class="stella-azioni">
      ${troubled(st)
        ? html`<button type="button" class="bottone" disabled=${s.busy[`claude:${st.id}`]}
            onClick=${() => scene.askClaude(st.id)}>
            ${s.busy[`claude:${st.id}`] ? html`<${Spinner} label="preparo" />` : html`<${Icon} name="sparkle" size=${16} /> Chiedi a Claude`}
          </button>`
        : null}
      ${st.link
        ? html`<button type="button" class="piccolo" onClick=${() => scene.openLink(st.link)}>pagina di stato</button>`
        : null}
      <button type="button" class="piccolo quieto" onClick=${() => scene.hideStar(st.id)}>nascondi stella</button>
    </div>
    ${note ? html`<p class=${`esito ${note.ok ? 'esito-ok' : 'esito-errore'}`} role="status">${note.text}</p>` : null}
  </div>`;
}

function Timeline({ id, s }) {
  const h = s.history;
  if (!h) return null;
  const now = s.now / 1000;
  const strip = dayStrip(h.storia, id, now);
  const segs = incidentSegments(h.problemi, id, now);
  const first = strip[0]?.start;
  return html`<figure class="linea-tempo">
    <figcaption class="etichetta">Ultimi 14 giorni</figcaption>
    <div class="giorni" role="img" aria-label=${segs.length ? `${segs.length} incidenti negli ultimi 14 giorni` : 'Nessun incidente negli ultimi 14 giorni'}>
      ${strip.map(
        (d) => html`<span class=${`giorno giorno-${d.light || 'vuoto'}`} title=${`${dayText(d.start)}: ${d.light ? LIGHT_WORDS[d.light] : 'nessuna notizia'}`}></span>`,
      )}
    </div>
    <div class="incidenti-traccia" aria-hidden="true">
      ${segs.map(
        (g) => html`<span class=${`incidente incidente-${g.luce}`} style=${{ left: `${g.left}%`, width: `${g.width}%` }}></span>`,
      )}
    </div>
    <div class="giorni-scala tenue" aria-hidden="true">
      <span>${first ? dayText(first) : ''}</span><span>oggi</span>
    </div>
    ${segs.length
      ? html`<ul class="incidenti" role="list">
          ${segs
            .slice()
            .reverse()
            .slice(0, 4)
            .map(
              (g) => html`<li><${Light} luce=${g.luce} size=${11} /> ${g.luce === 'broken' ? 'Guasta' : 'Da guardare'}: ${incidentText(g)}</li>`,
            )}
        </ul>`
      : html`<p class="tenue piccola-nota">Nessun incidente in due settimane.</p>`}
  </figure>`;
}

function Catalog({ s, scene }) {
  const list = s.catalog;
  if (!list) return html`<div class="catalogo"><${Spinner} label="apro il catalogo" /></div>`;
  const cats = Object.keys(CATEGORIES).filter((c) => list.some((x) => x.cat === c));
  return html`<div class="catalogo" role="group" aria-label="Catalogo dei servizi">
    <p class="tenue">Scegli i servizi da guardare. Quelli dei tuoi progetti si accendono da soli.</p>
    ${cats.map(
      (c) => html`<div class="catalogo-gruppo" key=${c}>
        <h3 class="etichetta">${CATEGORIES[c]}</h3>
        <ul class="catalogo-voci" role="list">
          ${list
            .filter((x) => x.cat === c)
            .map(
              (x) => html`<li key=${x.id}>
                <label class="scelta">
                  <input type="checkbox" checked=${x.visibile} disabled=${s.busy.settings}
                    onChange=${(e) => scene.showService(x.id, e.currentTarget.checked)} />
                  <span>${x.nome}</span>
                  ${!x.stato ? html`<span class="tenue"> · senza pagina di stato</span>` : null}
                </label>
              </li>`,
            )}
        </ul>
      </div>`,
    )}
  </div>`;
}
