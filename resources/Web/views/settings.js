// The settings: every field saves on its own when it changes; the answer redraws the form, and a
// value Orlea did not take is said in a sentence beside its field.

import { FIELDS, SECTIONS, changedBody, formFromSettings, localRefusal } from '../lib/settings.js';
import { SETTINGS } from '../lib/texts.js';
import { IPhoneBackup } from './iphone.js';
import { html, Icon, Spinner, Switch, useEffect, useState } from './ui.js';

export function Settings({ s, scene }) {
  const st = s.settings;
  const [form, setForm] = useState(() => formFromSettings(st));
  const [local, setLocal] = useState([]);
  // Redraw from every answer: what Orlea holds is what the form shows.
  useEffect(() => setForm(formFromSettings(st)), [JSON.stringify(st)]);
  if (!st) {
    return html`<section class="vista-piena"><h1 class="titolo-sezione">${SETTINGS.title}</h1><${Spinner} label=${SETTINGS.reading} /></section>`;
  }
  const save = (key, value) => {
    const next = { ...form, [key]: value };
    setForm(next);
    const refusal = localRefusal(key, value);
    setLocal(refusal ? [refusal] : []);
    if (refusal) return;
    const body = changedBody(st, { [key]: value });
    if (Object.keys(body).length) scene.saveSettings(body);
  };
  const refusedFor = (key) => [...local, ...s.refused].filter((r) => r.key === key);
  return html`<section class="vista-piena impostazioni" aria-labelledby="titolo-impostazioni">
    <h1 id="titolo-impostazioni" class="titolo-sezione">${SETTINGS.title}</h1>
    <p class="sottotitolo">${SETTINGS.savesItself}</p>
    <div class="impostazioni-griglia">
      ${SECTIONS.map(
        ([id, title, hint]) => html`<fieldset class="scheda" key=${id}>
          <legend>${title}</legend>
          ${hint ? html`<p class="tenue">${hint}</p>` : null}
          ${id === 'fonti' && s.sources ? html`<${Sources} sources=${s.sources} />` : null}
          ${FIELDS.filter((f) => f.section === id).map(
            (f) => html`<${Field} key=${f.key} f=${f} value=${form[f.key]} save=${save}
              setValue=${(v) => setForm({ ...form, [f.key]: v })} refused=${refusedFor(f.key)} disabled=${s.busy.settings && f.kind !== 'text' && f.kind !== 'lines'} />`,
          )}
          ${id === 'fonti' && typeof s.extensions?.signal === 'boolean'
            ? html`<div class="campo">
                <label for="campo-signal">${SETTINGS.fields.signal}</label>
                <${Switch} id="campo-signal" checked=${s.extensions.signal} label=${SETTINGS.fields.signal}
                  disabled=${s.busy.estensioni} onChange=${(v) => scene.saveExtension('signal', v)} />
              </div>`
            : null}
          ${id === 'motore' ? html`<${Engine} st=${st} ext=${s.extensions} />` : null}
          ${id === 'motore' && s.extensions ? html`<${LocalModel} ext=${s.extensions} scene=${scene} refusedFor=${refusedFor} />` : null}
          ${id === 'avvisi'
            ? html`<button type="button" class="bottone" disabled=${s.busy.prova} onClick=${() => scene.testNotification()}>
                ${s.busy.prova ? html`<${Spinner} label=${SETTINGS.sendingTest} />` : SETTINGS.sendTest}
              </button>`
            : null}
        </fieldset>`,
      )}
      <${StarRules} s=${s} scene=${scene} />
      <${IPhoneBackup} s=${s} scene=${scene} />
      <${About} s=${s} scene=${scene} />
    </div>
  </section>`;
}

function Field({ f, value, save, setValue, refused, disabled }) {
  const id = `campo-${f.key}`;
  const note = refused.length
    ? html`<p class="rifiuto" role="alert" id=${`${id}-nota`}>${refused.map((r) => r.text).join(' ')}</p>`
    : null;
  const described = refused.length ? `${id}-nota` : undefined;
  if (f.kind === 'bool') {
    return html`<div class="campo campo-riga">
      <label for=${id}>${f.label}</label>
      <${Switch} id=${id} checked=${value === true} label=${f.label} disabled=${disabled} onChange=${(v) => save(f.key, v)} />
      ${note}
    </div>`;
  }
  if (f.kind === 'choice') {
    return html`<div class="campo">
      <label for=${id}>${f.label}</label>
      <select id=${id} value=${value} disabled=${disabled} aria-describedby=${described}
        onChange=${(e) => save(f.key, e.currentTarget.value)}>
        ${f.choices.map(([v, label]) => html`<option value=${v}>${label}</option>`)}
      </select>
      ${note}
    </div>`;
  }
  const commit = (e) => save(f.key, e.currentTarget.value);
  if (f.kind === 'text' || f.kind === 'lines') {
    return html`<div class="campo">
      <label for=${id}>${f.label}</label>
      <textarea id=${id} rows=${f.kind === 'lines' ? 4 : 3} value=${value} aria-describedby=${described}
        onInput=${(e) => setValue(e.currentTarget.value)} onBlur=${commit}></textarea>
      ${note}
    </div>`;
  }
  return html`<div class="campo campo-riga">
    <label for=${id}>${f.label}</label>
    <input id=${id} class=${f.kind === 'time' ? 'ora' : 'numero-campo'} type="text"
      inputmode=${f.kind === 'int' ? 'numeric' : undefined} value=${value} aria-describedby=${described}
      aria-invalid=${refused.length ? 'true' : undefined}
      onInput=${(e) => setValue(e.currentTarget.value)} onBlur=${commit}
      onKeyDown=${(e) => e.key === 'Enter' && commit(e)} />
    ${note}
  </div>`;
}

function Engine({ st, ext }) {
  const yes = (ok, text) => html`<li class=${ok ? 'pronto' : 'assente'}>
    <${Icon} name=${ok ? 'check' : 'close'} size=${14} /> ${text}
  </li>`;
  const claudePath = ext?.motori?.claudePercorso;
  const inUse = ext?.motori?.inUso;
  return html`<ul class="motori" role="list">
    ${yes(st.apple === true, st.apple ? SETTINGS.localModelAnswers : SETTINGS.localModelSilent)}
    ${yes(st.claudeCode === true, st.claudeCode ? (claudePath ? SETTINGS.claudeAt(claudePath) : SETTINGS.claudeInstalled) : SETTINGS.claudeMissing)}
    ${inUse && (st.apple || st.claudeCode) ? html`<li class="tenue">${SETTINGS.inUse(SETTINGS.choices.motore[inUse] || inUse)}</li>` : null}
  </ul>`;
}

// The stars' alert rules, kept beside the settings; the choices are the only values they take.
function StarRules({ s, scene }) {
  const rules = s.sky?.regole;
  if (!rules) return null;
  const busy = !!s.busy.regole;
  const steps = [1, 2, 3, 4, 5];
  return html`<fieldset class="scheda">
    <legend>${SETTINGS.starRules}</legend>
    <p class="tenue">${SETTINGS.starRulesHint}</p>
    <div class="campo">
      <label for="campo-stelleSoglia">${SETTINGS.threshold}</label>
      <select id="campo-stelleSoglia" value=${String(rules.soglia)} disabled=${busy}
        onChange=${(e) => scene.saveSkyRules({ soglia: Number(e.currentTarget.value) })}>
        ${steps.map((n) => html`<option value=${String(n)}>${SETTINGS.thresholdChoice(n)}</option>`)}
      </select>
    </div>
    <div class="campo">
      <label for="campo-stelleRipresa">${SETTINGS.recovery}</label>
      <select id="campo-stelleRipresa" value=${String(rules.ripresa)} disabled=${busy}
        onChange=${(e) => scene.saveSkyRules({ ripresa: Number(e.currentTarget.value) })}>
        ${[0, ...steps].map((n) => html`<option value=${String(n)}>${SETTINGS.recoveryChoice(n)}</option>`)}
      </select>
    </div>
    <div class="campo campo-riga">
      <label for="campo-stelleAvvisaGuardare">${SETTINGS.warnToo}</label>
      <${Switch} id="campo-stelleAvvisaGuardare" checked=${rules.avvisaGuardare === true} label=${SETTINGS.warnToo}
        disabled=${busy} onChange=${(v) => scene.saveSkyRules({ avvisaGuardare: v })} />
    </div>
  </fieldset>`;
}

// The local model server's address and model name, kept beside the settings; an address off
// this computer is refused and said beside its field.
function LocalModel({ ext, scene, refusedFor }) {
  const [values, setValues] = useState({ modelloLocale: ext.modelloLocale, modelloLocaleNome: ext.modelloLocaleNome });
  useEffect(() => setValues({ modelloLocale: ext.modelloLocale, modelloLocaleNome: ext.modelloLocaleNome }), [ext.modelloLocale, ext.modelloLocaleNome]);
  const commit = (key) => {
    if (values[key] !== ext[key]) scene.loadExtensions({ [key]: values[key].trim() });
  };
  const field = (key, label, hint) => {
    const id = `campo-${key}`;
    const refused = refusedFor(key);
    return html`<div class="campo">
      <label for=${id}>${label}</label>
      <input id=${id} type="text" value=${values[key]} spellcheck="false"
        aria-invalid=${refused.length ? 'true' : undefined}
        onInput=${(e) => setValues({ ...values, [key]: e.currentTarget.value })}
        onBlur=${() => commit(key)} onKeyDown=${(e) => e.key === 'Enter' && commit(key)} />
      ${hint ? html`<p class="tenue">${hint}</p>` : null}
      ${refused.length ? html`<p class="rifiuto" role="alert">${refused.map((r) => r.text).join(' ')}</p>` : null}
    </div>`;
  };
  return html`${field('modelloLocale', SETTINGS.modelAddress, SETTINGS.modelAddressHint)}
    ${field('modelloLocaleNome', SETTINGS.modelName, '')}`;
}

// Every store: what was found where it was looked for, what it gave, what to do when it could
// not be read. Its switches are the fields below.
function Sources({ sources }) {
  return html`<p class="tenue">${SETTINGS.sourcesCount(sources.leggibili, sources.accese)}</p>
    <ul class="fonti" role="list">
      ${sources.fonti.map(
        (f) => html`<li key=${f.id} class=${`fonte fonte-${f.stato}`}>
          <div>
            <strong>${f.nome}</strong> <span class="tenue">· ${f.testo}</span>
            <code class="percorso">${SETTINGS.lookedIn(f.cercataIn)}</code>
            ${f.trovata && f.percorso ? html`<code class="percorso">${SETTINGS.foundAt(f.percorso)}</code>` : null}
            ${f.problema ? html`<p class="rifiuto">${f.problema}</p>` : null}
            ${f.consiglio ? html`<p class="tenue">${f.consiglio}</p>` : null}
          </div>
        </li>`,
      )}
    </ul>`;
}

function About({ s, scene }) {
  const u = s.update;
  return html`<fieldset class="scheda">
    <legend>${SETTINGS.about}</legend>
    <p>${SETTINGS.version(s.settings.versione)}${u?.build ? html` <span class="tenue">${SETTINGS.build(u.build)}</span>` : null}</p>
    ${u ? html`<p class="tenue">${u.stato}</p>` : null}
    ${u?.disponibile
      ? html`<p>${SETTINGS.ready(u.disponibile, u.note)}</p>
          <button type="button" class="bottone primario" disabled=${s.busy.aggiorna} onClick=${() => scene.installUpdate()}>
            ${s.busy.aggiorna ? html`<${Spinner} label=${SETTINGS.installing} />` : SETTINGS.install(u.disponibile)}
          </button>`
      : null}
    ${u && u.canale !== 'local'
      ? html`<button type="button" class="piccolo" disabled=${s.busy.aggiornamento} onClick=${() => scene.loadUpdate(true)}>
          ${s.busy.aggiornamento ? html`<${Spinner} label=${SETTINGS.checking} />` : SETTINGS.checkNow}
        </button>`
      : null}
  </fieldset>`;
}
