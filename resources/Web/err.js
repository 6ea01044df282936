// Loaded first, as a classic script: keeps the page's uncaught errors for the window's probe,
// also those that happen before the scene's modules run.
window.__err = [];
window.addEventListener('error', (e) => {
  window.__err.push(String((e.error && e.error.stack) || e.message || e));
  if (window.__err.length > 20) window.__err.shift();
});
window.addEventListener('unhandledrejection', (e) => {
  const r = e.reason;
  window.__err.push('promessa: ' + String((r && r.stack) || r));
  if (window.__err.length > 20) window.__err.shift();
});
