import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

const WEB = new URL('..', import.meta.url).pathname;

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

test('the page runs only its own scripts, from its own origin', () => {
  const html = readFileSync(join(WEB, 'index.html'), 'utf8');
  const csp = /http-equiv="Content-Security-Policy" content="([^"]*)"/.exec(html)?.[1];
  assert.ok(csp, 'index.html carries a Content-Security-Policy');
  const rules = Object.fromEntries(csp.split(';').map((r) => r.trim().split(/\s+/)).map(([k, ...v]) => [k, v]));
  assert.deepEqual(rules['default-src'], ["'none'"]);
  assert.deepEqual(rules['script-src'], ["'self'"]);
  for (const [name, sources] of Object.entries(rules)) {
    assert.ok(!sources.some((s) => /unsafe|\*|https?:/.test(s)), `${name} admits ${sources.join(' ')}`);
  }
  const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)];
  assert.ok(scripts.length >= 2);
  for (const [, attrs, body] of scripts) {
    assert.match(attrs, /\bsrc="[a-z]/, 'every script is a file of the page');
    assert.equal(body.trim(), '', 'no inline script');
  }
  assert.doesNotMatch(html, /(src|href)="(https?:)?\/\//, 'nothing from another origin');
  assert.doesNotMatch(html, /\son[a-z]+=/i, 'no inline handlers');
});

test('the page holds only files the scheme serves with their own type', () => {
  const odd = files(WEB).filter((f) => !/\.(html|js|css|png|jpg)$/.test(f));
  assert.deepEqual(odd, []);
});
