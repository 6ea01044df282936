// The sky: the services as stars with their lights, grouped in the constellations of the user's
// projects; a star opens into its items and its last two weeks; stars are hidden and added from
// the catalog.

import { dayStrip, dayText, incidentSegments, incidentText, RANK } from '../lib/history.js';
import { SKY } from '../lib/texts.js';
import { html, Icon, Light, LIGHT_WORDS, Spinner, useState } from './ui.js';

const CATEGORIES = SKY.categories;

const troubled = (st) => st.luce === 'broken' || st.luce === 'warn';

export function skySummary(stars) {
  if (stars.length === 0) return SKY.noStars;
  const n = (l) => stars.filter((x) => x.luce === l).length;
  const parts = [];
  if (n('broken')) parts.push(n('broken') === 1 ? SKY.oneBroken : SKY.broken(n('broken')));
  if (n('warn')) parts.push(SKY.warn(n('warn')));
  const calm = n('ok');
  if (calm) parts.push(calm === 1 ? SKY.oneCalm : SKY.calm(calm));
  const dark = n('off') + n('quiet');
  if (dark) parts.push(dark === 1 ? SKY.oneDark : SKY.dark(dark));
  return parts.join(' · ');
}

// What a sky without troubled stars says: serene only when every star answered; none reached is
// no serene sky.
export function calmSky(stars) {
  if (stars.length === 0) return SKY.noStars;
  const dark = stars.filter((x) => x.luce === 'off' || x.luce === 'quiet').length;
  if (dark === 0) return SKY.clear;
  if (dark === stars.length) return SKY.unreachable;
  return SKY.someUnreachable(dark);
}

export function Sky({ s, scene }) {
  const [adding, setAdding] = useState(false);
  const [showHidden, setShowHidden] = useState(false);
  const stars = s.stars;
  if (!stars) {
    return html`<section class="cielo" aria-labelledby="titolo-cielo">
      <h1 id="titolo-cielo" class="titolo-sezione">${SKY.title}</h1>
      ${s.failed.stelle
        ? html`<div class="problemi">
            <p>${SKY.cannotSee(s.failed.stelle)}</p>
            <button type="button" class="bottone" disabled=${s.busy.stelle} onClick=${() => scene.loadStars(false)}>${SKY.retry}</button>
          </div>`
        : html`<p class="sottotitolo"><${Spinner} label=${SKY.looking} /></p>`}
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
        <h1 id="titolo-cielo" class="titolo-sezione">${SKY.title}</h1>
        <p class="sottotitolo">${skySummary(stars)}</p>
      </div>
    </div>
    ${trouble.length
      ? html`<div class="stelle-guaste">
          ${trouble.map((st) => html`<${StarRow} key=${st.id} st=${st} s=${s} scene=${scene} />`)}
        </div>`
      : html`<p class="cielo-sereno">${calmSky(stars)}</p>`}
    ${visible.map(
      (c) => html`<div class="costellazione" key=${c.nome}>
        <div class="costellazione-testa">
          <h2 class="costellazione-nome" title=${c.percorso}>${c.nome}</h2>
          <button
            type="button"
            class="piccolo quieto"
            title=${SKY.hideConstellationHint}
            onClick=${() => scene.hideConstellation(c.nome, true)}
          >
            ${SKY.hideConstellation}
          </button>
        </div>
        <${StarChips} ids=${c.servizi} byId=${byId} s=${s} scene=${scene} />
      </div>`,
    )}
    ${others.length
      ? html`<div class="costellazione">
          <div class="costellazione-testa"><h2 class="costellazione-nome">${SKY.otherStars}</h2></div>
          <${StarChips} ids=${others.map((x) => x.id)} byId=${byId} s=${s} scene=${scene} />
        </div>`
      : null}
    <div class="cielo-piede">
      <button
        type="button"
        class="piccolo"
        disabled=${s.busy.stelle}
        onClick=${() => scene.loadStars(true)}
        title=${SKY.lookAgainHint}
      >
        ${s.busy.stelle ? html`<${Spinner} label=${SKY.lookingAgain} />` : SKY.lookAgain}
      </button>
      <button type="button" class="piccolo" aria-expanded=${adding ? 'true' : 'false'}
        onClick=${() => {
          if (!adding) scene.loadCatalog();
          setAdding(!adding);
        }}>
        <${Icon} name="plus" size=${14} /> ${SKY.addStars}
      </button>
      ${hidden.length
        ? html`<button type="button" class="piccolo quieto" aria-expanded=${showHidden ? 'true' : 'false'}
            onClick=${() => setShowHidden(!showHidden)}>
            ${hidden.length === 1 ? SKY.oneHidden : SKY.hidden(hidden.length)}
          </button>`
        : null}
    </div>
    ${showHidden && hidden.length
      ? html`<ul class="nascoste" role="list">
          ${hidden.map(
            (c) => html`<li key=${c.nome}>
              <span>${c.nome}</span>
              <button type="button" class="piccolo" onClick=${() => scene.hideConstellation(c.nome, false)}>
                ${SKY.showConstellation}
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
  if (list.length === 0) return html`<p class="tenue">${SKY.noneOfItsStars}</p>`;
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
      ${(s.sky?.seguite || []).includes(st.id) ? html`<span class="etichetta stella-seguita">${SKY.followed}</span>` : null}
      <span class="stella-parola">${LIGHT_WORDS[st.luce]}</span>
      <span class="stella-riassunto">${st.riassunto}</span>
    </button>
    ${open ? html`<${StarDetail} st=${st} s=${s} scene=${scene} />` : null}
  </div>`;
}

function StarDetail({ st, s, scene }) {
  const items = Array.isArray(st.voci) ? st.voci : [];
  const followed = (s.sky?.seguite || []).includes(st.id);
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
                ? html`<button type="button" class="collegamento" onClick=${() => scene.openLink(v.link)}>${SKY.open}</button>`
                : null}
            </li>`,
          )}
        </ul>`
      : null}
    <${Timeline} id=${st.id} s=${s} />
    <${Components} st=${st} s=${s} scene=${scene} />
    <div class="stella-azioni">
      ${troubled(st)
        ? html`<button type="button" class="bottone" disabled=${s.busy[`claude:${st.id}`]}
            onClick=${() => scene.askClaude(st.id)}>
            ${s.busy[`claude:${st.id}`] ? html`<${Spinner} label=${SKY.preparing} />` : html`<${Icon} name="sparkle" size=${16} /> ${SKY.askClaude}`}
          </button>`
        : null}
      ${st.link
        ? html`<button type="button" class="piccolo" onClick=${() => scene.openLink(st.link)}>${SKY.statusPage}</button>`
        : null}
      ${followed || troubled(st)
        ? html`<button type="button" class="piccolo" title=${SKY.followHint}
            disabled=${s.busy[`segui:${st.id}`]} aria-pressed=${followed ? 'true' : 'false'}
            onClick=${() => scene.followStar(st.id, !followed)}>
            ${followed ? SKY.unfollow : SKY.follow}
          </button>`
        : null}
      <button type="button" class="piccolo quieto" onClick=${() => scene.hideStar(st.id)}>${SKY.hideStar}</button>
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
    <figcaption class="etichetta">${SKY.lastDays}</figcaption>
    <div class="giorni" role="img" aria-label=${segs.length ? SKY.incidents(segs.length) : SKY.noIncidents}>
      ${strip.map(
        (d) => html`<span class=${`giorno giorno-${d.light || 'vuoto'}`} title=${`${dayText(d.start)}: ${d.light ? LIGHT_WORDS[d.light] : SKY.noNews}`}></span>`,
      )}
    </div>
    <div class="incidenti-traccia" aria-hidden="true">
      ${segs.map(
        (g) => html`<span class=${`incidente incidente-${g.luce}`} style=${{ left: `${g.left}%`, width: `${g.width}%` }}></span>`,
      )}
    </div>
    <div class="giorni-scala tenue" aria-hidden="true">
      <span>${first ? dayText(first) : ''}</span><span>${SKY.today}</span>
    </div>
    ${segs.length
      ? html`<ul class="incidenti" role="list">
          ${segs
            .slice()
            .reverse()
            .slice(0, 4)
            .map(
              (g) => html`<li><${Light} luce=${g.luce} size=${11} /> ${g.luce === 'broken' ? SKY.brokenIncident : SKY.warnIncident}: ${incidentText(g)}</li>`,
            )}
        </ul>`
      : html`<p class="tenue piccola-nota">${SKY.noIncidentsInTwoWeeks}</p>`}
  </figure>`;
}

// The components of a star's status page that matter to the user, as names separated by commas.
function Components({ st, s, scene }) {
  const chosen = (s.sky?.componenti || {})[st.id] || [];
  const [names, setNames] = useState(chosen.join(', '));
  if (!s.sky || !st.link) return null;
  const save = (e) => {
    e.preventDefault();
    const list = names.split(',').map((x) => x.trim()).filter(Boolean);
    scene.saveSkyRules({ componenti: { [st.id]: list } }).then(() => scene.loadStars(true));
  };
  return html`<form class="riga-modulo componenti" onSubmit=${save}>
    <label class="etichetta" for=${`componenti-${st.id}`} title=${SKY.componentsHint}>${SKY.components}</label>
    <input id=${`componenti-${st.id}`} type="text" placeholder=${SKY.componentsPlaceholder} value=${names}
      onInput=${(e) => setNames(e.currentTarget.value)} />
    <button type="submit" class="piccolo" disabled=${s.busy.regole}>${SKY.saveComponents}</button>
  </form>`;
}

function AddedPages({ s, scene }) {
  const [address, setAddress] = useState('');
  const [outcome, setOutcome] = useState(null);
  const pages = s.sky?.pagine || [];
  async function add(e) {
    e.preventDefault();
    const done = await scene.addPage(address.trim());
    setOutcome(done);
    if (done.ok) setAddress('');
  }
  return html`<div class="catalogo-gruppo pagine-aggiunte">
    <h3 class="etichetta">${SKY.addPage}</h3>
    <p class="tenue">${SKY.addPageHint}</p>
    <form class="riga-modulo" onSubmit=${add}>
      <input type="text" inputmode="url" autocomplete="off" spellcheck="false" aria-label=${SKY.pageAddress} placeholder=${SKY.pagePlaceholder} value=${address}
        onInput=${(e) => setAddress(e.currentTarget.value)} />
      <button type="submit" class="piccolo" disabled=${s.busy.pagina || !address.trim()}>
        ${s.busy.pagina ? html`<${Spinner} label=${SKY.adding} />` : SKY.add}
      </button>
    </form>
    ${outcome ? html`<p class=${`esito ${outcome.ok ? 'esito-ok' : 'esito-errore'}`} role="status">${outcome.text}</p>` : null}
    ${pages.length
      ? html`<ul class="catalogo-voci" role="list" aria-label=${SKY.addedPages}>
          ${pages.map(
            (p) => html`<li key=${p.id}>
              <span>${p.nome}</span>
              <button type="button" class="piccolo quieto" disabled=${s.busy[`togli:${p.id}`]}
                onClick=${() => scene.removePage(p.id)}>${SKY.removePage}</button>
            </li>`,
          )}
        </ul>`
      : null}
  </div>`;
}

function Catalog({ s, scene }) {
  const list = s.catalog;
  if (!list) return html`<div class="catalogo"><${Spinner} label=${SKY.openingCatalog} /></div>`;
  const cats = Object.keys(CATEGORIES).filter((c) => list.some((x) => x.cat === c));
  return html`<div class="catalogo" role="group" aria-label=${SKY.catalog}>
    <p class="tenue">${SKY.catalogHint}</p>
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
                  ${!x.stato ? html`<span class="tenue">${SKY.noStatusPage}</span>` : null}
                </label>
              </li>`,
            )}
        </ul>
      </div>`,
    )}
    <${AddedPages} s=${s} scene=${scene} />
  </div>`;
}
